/*
 * Builds a node's key in one place: the node and path forms both go through the three-argument
 * one, so they cannot drift apart.
 */
#include "catalogue/NodeKey.h"

#include "catalogue/CatalogueNode.h"

namespace tavrolin {

std::string nodeKey(const std::string& text, int level, int index)
{
    return text + std::to_string(level) + std::to_string(index);
}

std::string nodeKey(const CatalogueNode& node)
{
    return nodeKey(node.text(), node.level(), node.index());
}

std::string nodeKeyPath(const CatalogueNode& node)
{
    return std::string(settings::NodeKeysRoot) + "\\" + nodeKey(node);
}

} // namespace tavrolin
