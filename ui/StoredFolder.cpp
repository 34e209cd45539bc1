#include "ui/StoredFolder.h"

#include "catalogue/NodeKey.h"
#include "store/SettingsAccessor.h"
#include "store/SettingsKeys.h"

#include <exception>

std::string storedFolderOf(const tavrolin::CatalogueNode& node)
{
    try {
        const std::string keyPath = tavrolin::nodeKeyPath(node);
        tavrolin::SettingsAccessor registry;
        if (!registry.keyExists(keyPath))
            return {};
        registry.openKey(keyPath, false);
        std::string folder = registry.readString(tavrolin::settings::NodePathValue);
        registry.release();
        return folder;
    } catch (const std::exception&) {
        // Whatever the store says, the details panel reports it; a preview just has no folder.
        return {};
    }
}
