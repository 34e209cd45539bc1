#pragma once

#include <string>
#include <vector>

namespace tavrolin {
class CatalogueNode;
class CatalogueSession;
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
// The same for the session's catalogue, through its store, with the key that each entry has in
// the store now (a rename may still be waiting).
std::vector<NodeFolder> nodeFolders(const CatalogueSession& session);

} // namespace tavrolin::fingerprint
