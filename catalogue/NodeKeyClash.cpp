/*
 * Folds node keys to a comparable form and walks the tree for a node whose folded key equals the
 * wanted one. Both nodeSharingKey and freeNodeText go through that search, so they agree on what
 * counts as the same key.
 */
#include "catalogue/NodeKeyClash.h"

#include "catalogue/CatalogueTree.h"
#include "catalogue/NodeKey.h"
#include "store/RegistryNames.h"

namespace tavrolin {

std::string comparableNodeKey(const std::string& key)
{
    std::string folded = foldRegistryName(key);
    std::string result;
    result.reserve(folded.size());
    for (const char c : folded) {
        // Of two backslashes in a row the second is dropped; a single one stays, even at the end.
        if (c == '\\' && !result.empty() && result.back() == '\\')
            continue;
        result += c;
    }
    return result;
}

const CatalogueNode* nodeWithKey(const CatalogueTree& tree, const std::string& text, int level,
                                 int index, const CatalogueNode* except)
{
    const std::string wanted = comparableNodeKey(nodeKey(text, level, index));
    const CatalogueNode* found = nullptr;
    tree.forEachInTreeOrder([&](CatalogueNode* node) {
        if (node != except && comparableNodeKey(nodeKey(*node)) == wanted) {
            found = node;
            // False ends the walk at the first match.
            return false;
        }
        return true;
    });
    return found;
}

const CatalogueNode* nodeSharingKey(const CatalogueTree& tree, const CatalogueNode& node)
{
    return nodeWithKey(tree, node.text(), node.level(), node.index(), &node);
}

std::string freeNodeText(const CatalogueTree& tree, const std::string& text, int level, int index)
{
    std::string candidate = text;
    // The bare text is tried first; each further try searches the tree again.
    for (int number = 2; nodeWithKey(tree, candidate, level, index); ++number)
        candidate = text + " (" + std::to_string(number) + ")";
    return candidate;
}

} // namespace tavrolin
