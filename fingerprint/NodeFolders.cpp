#include "fingerprint/NodeFolders.h"

#include "catalogue/CatalogueSession.h"
#include "catalogue/CatalogueTree.h"
#include "catalogue/NodeKey.h"
#include "store/RegistryBackend.h"
#include "store/SettingsKeys.h"

#include <algorithm>

namespace tavrolin::fingerprint {

namespace {

// The text of a string value up to its first zero, as the settings accessor reads it; empty for
// a value of another type.
std::string textOf(const RegistryValue& value)
{
    if (value.type != ValueType::String && value.type != ValueType::ExpandString)
        return {};
    const auto end = std::find(value.data.begin(), value.data.end(), std::uint8_t{0});
    return std::string(value.data.begin(), end);
}

} // namespace

namespace {

template <typename KeyOf>
std::vector<NodeFolder> foldersByKey(const CatalogueTree& tree, RegistryBackend& store,
                                     const KeyOf& keyOf)
{
    std::vector<NodeFolder> folders;
    // The node keys all lie below one key: opened once, each node's key costs one lookup.
    const auto nodeKeys = store.openKey(store.rootKey(), settings::NodeKeysRoot);
    if (!nodeKeys)
        return folders;
    tree.forEachInTreeOrder([&](CatalogueNode* node) {
        const auto key = store.openKey(*nodeKeys, keyOf(*node));
        if (!key)
            return true;
        RegistryValue value;
        if (store.queryValue(*key, settings::NodePathValue, value) == ValueStatus::Found) {
            std::string folder = textOf(value);
            if (!folder.empty())
                folders.push_back({node, std::move(folder)});
        }
        store.closeKey(*key);
        return true;
    });
    store.closeKey(*nodeKeys);
    return folders;
}

} // namespace

std::vector<NodeFolder> nodeFolders(const CatalogueTree& tree, RegistryBackend& store)
{
    return foldersByKey(tree, store, [](const CatalogueNode& node) { return nodeKey(node); });
}

std::vector<NodeFolder> nodeFolders(const CatalogueSession& session)
{
    const auto store = session.openStore();
    return foldersByKey(session.tree(), *store,
                        [&](const CatalogueNode& node) { return session.keyOf(node); });
}

} // namespace tavrolin::fingerprint
