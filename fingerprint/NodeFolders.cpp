#include "fingerprint/NodeFolders.h"

#include "catalogue/CatalogueTree.h"
#include "catalogue/NodeKey.h"
#include "catalogue/SettingsAccessor.h"

#include <exception>

namespace tavrolin::fingerprint {

std::vector<NodeFolder> nodeFolders(const CatalogueTree& tree, RegistryBackend& store)
{
    std::vector<NodeFolder> folders;
    tree.forEachInTreeOrder([&](CatalogueNode* node) {
        try {
            SettingsAccessor registry(store);
            const std::string keyPath = nodeKeyPath(*node);
            if (registry.openKey(keyPath, false)) {
                std::string folder = registry.readString(settings::NodePathValue);
                if (!folder.empty())
                    folders.push_back({node, std::move(folder)});
            }
        } catch (const std::exception&) {
            // Not text, or unreadable: no folder to compare.
        }
        return true;
    });
    return folders;
}

} // namespace tavrolin::fingerprint
