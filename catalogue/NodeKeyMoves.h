#pragma once

#include <string>

namespace tavrolin {

class CatalogueNode;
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

} // namespace node_keys
} // namespace tavrolin
