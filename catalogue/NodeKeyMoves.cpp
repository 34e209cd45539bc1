#include "catalogue/NodeKeyMoves.h"

#include "catalogue/CatalogueNode.h"
#include "catalogue/NodeKey.h"
#include "store/SettingsAccessor.h"
#include "store/SettingsKeys.h"

namespace tavrolin::node_keys {

namespace {

// Makes the key of node keys the accessor's current key. Without it there is no node key to
// find, and bare names must not be looked up below the root instead.
bool openNodeKeys(SettingsAccessor& registry)
{
    return registry.openKey(settings::NodeKeysRoot, false);
}

} // namespace

void moveAfterRename(SettingsAccessor& registry, const std::string& oldNodeKey,
                     const std::string& newNodeKey)
{
    if (!openNodeKeys(registry))
        return;
    if (registry.keyExists(oldNodeKey))
        registry.moveKey(oldNodeKey, newNodeKey);
}

void removeBeforeDeletion(SettingsAccessor& registry, const CatalogueNode& node)
{
    const int level = node.level();
    if (level == 0 || !openNodeKeys(registry))
        return;
    // The own key goes first, so that a later sibling bearing the same text can take its name.
    const std::string ownKey = nodeKey(node);
    if (registry.keyExists(ownKey))
        registry.deleteKey(ownKey);
    const CatalogueNode& parent = *node.parent();
    for (int row = node.index() + 1; row < parent.childCount(); ++row) {
        const CatalogueNode& sibling = *parent.child(row);
        const std::string present = nodeKey(sibling);
        if (registry.keyExists(present))
            registry.moveKey(present, nodeKey(sibling.text(), level, row - 1));
    }
}

} // namespace tavrolin::node_keys
