#pragma once

#include <string>
#include <utility>
#include <vector>

namespace tavrolin {

class CatalogueNode;
class CatalogueTree;

// Where a node stands: the index and text of each ancestor and of the node itself, from the top
// level down. It finds the same node again in the tree loaded anew from the file, as long as the
// node and its ancestors still stand at the same indexes under the same texts.
struct NodePlace {
    // Empty for no node, which stands for the top level.
    std::vector<std::pair<int, std::string>> steps;
};

NodePlace placeOf(const CatalogueNode* node);

// Whether the place is still there; node is then the node that stands there, nullptr for the
// top level.
bool findPlace(const CatalogueTree& tree, const NodePlace& place, CatalogueNode*& node);

} // namespace tavrolin
