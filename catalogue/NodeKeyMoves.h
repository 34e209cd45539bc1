#pragma once

#include <string>
#include <vector>

namespace tavrolin {

class CatalogueNode;
class CatalogueTree;
class RegistryBackend;
class SettingsAccessor;

// The node keys of the settings store follow the catalogue: a rename moves the node's key to the
// name formed with its new text, a deletion removes the node's key and moves the keys of its
// later siblings down by one index. Each function takes a fresh accessor and opens the key of
// node keys on it without creating it; where that key is missing, nothing happens.
namespace node_keys {

// Moves the key of oldNodeKey to newNodeKey, when the old one exists and the new one does not.
void moveAfterRename(SettingsAccessor& registry, const std::string& oldNodeKey,
                     const std::string& newNodeKey);

// For a node about to be deleted, while it is still in the tree: deletes its own key with its
// subkeys first, then moves each later sibling's key from its present index to the index less
// one, from the first sibling to the last; a sibling without a key is skipped. A top-level node
// touches nothing: top-level keys are never renumbered.
void removeBeforeDeletion(SettingsAccessor& registry, const CatalogueNode& node);

// A node key that a move gives another name.
struct KeyRename {
    std::string from;
    std::string to;
    bool operator==(const KeyRename&) const = default;
};

// What moving a node to row among the children of newParent (nullptr: the top level; row
// counted without the node, as CatalogueTree::move takes it) does to the node keys: every node
// whose text, level or index gives another key afterwards, that is the node with its subtree and
// the siblings after it at the old place and at the new place.
struct MovePlan {
    // Each old key once, in tree order of the nodes before the move.
    std::vector<KeyRename> renames;
    // Set when the move would give a node a key that another node has (or takes) then, and the
    // two did not share one before: the move must not be made. clashing would take the key
    // that other has.
    const CatalogueNode* clashing = nullptr;
    const CatalogueNode* other = nullptr;
    // Set instead, with the same two nodes, when they share a key now and the move would give
    // only one of them another: their one folder could not follow both.
    bool separates = false;
};

// Works the plan out without changing anything. The move must be one that
// CatalogueTree::canMove allows.
MovePlan planMove(const CatalogueTree& tree, const CatalogueNode& node,
                  const CatalogueNode* newParent, int row);

// Gives each existing key of the renames its new name, all in one transaction of the store:
// every key first to a temporary name and from there to its new one, so that keys that trade
// places (siblings of the same text) never meet. A key that a rename's new name finds already
// there belongs to no node after the move and gives way. Keys that do not exist are passed
// over. Throws Error "Die Schlüssel der verschobenen Einträge konnten nicht umbenannt werden"
// when the store fails or refuses the transaction; nothing is renamed then, where the store
// has transactions (the Windows registry has none).
void renameForMove(RegistryBackend& store, const std::vector<KeyRename>& renames);

// The renames that undo renames.
std::vector<KeyRename> reversed(const std::vector<KeyRename>& renames);

} // namespace node_keys
} // namespace tavrolin
