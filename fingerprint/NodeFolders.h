#pragma once

#include <string>
#include <vector>

namespace tavrolin {
class CatalogueNode;
class CatalogueTree;
class RegistryBackend;
} // namespace tavrolin

namespace tavrolin::fingerprint {

// A node of the catalogue and the folder stored for it.
struct NodeFolder {
    const CatalogueNode* node = nullptr;
    std::string folder;
};

// The nodes, in tree order, whose node key holds a non-empty "Path" in the store: campaigns and
// backups. A "Path" that cannot be read counts as none.
std::vector<NodeFolder> nodeFolders(const CatalogueTree& tree, RegistryBackend& store);

} // namespace tavrolin::fingerprint
