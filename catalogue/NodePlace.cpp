/*
 * Records a node's position as steps of index and text, and follows such steps down a tree, where
 * both must match at each level.
 */
#include "catalogue/NodePlace.h"

#include "catalogue/CatalogueTree.h"

#include <algorithm>

namespace tavrolin {

NodePlace placeOf(const CatalogueNode* node)
{
    NodePlace place;
    // Climbing collects the deepest step first, hence the reversal.
    for (; node; node = node->parent())
        place.steps.emplace_back(node->index(), node->text());
    std::reverse(place.steps.begin(), place.steps.end());
    return place;
}

bool findPlace(const CatalogueTree& tree, const NodePlace& place, CatalogueNode*& node)
{
    CatalogueNode* found = nullptr;
    for (const auto& [index, text] : place.steps) {
        if (index < 0 || index >= tree.childCountOf(found))
            return false;
        found = tree.childOf(found, index);
        if (found->text() != text)
            return false;
    }
    // Set only on success; a failed search leaves the caller's node unchanged.
    node = found;
    return true;
}

} // namespace tavrolin
