#pragma once

#include <functional>
#include <string>
#include <vector>

namespace tavrolin {

class CatalogueNode;
class CatalogueTree;

// What an edit of the catalogue does to the node keys of the settings store, worked out for the
// whole tree before anything changes. A node's key is formed from its text, level and index, so
// one edit can change the keys of many entries: a delete renumbers the later siblings, a move the
// subtree and the siblings at both ends. The plan names every key that changes, and refuses an
// edit after which two entries would meet in one key (and so show and store one folder).
namespace key_plan {

// One entry whose key the edit changes, or may change.
struct Change {
    // nullptr for an entry that the edit adds.
    const CatalogueNode* node = nullptr;
    // Its key now; empty for an added entry.
    std::string before;
    // Its key afterwards; empty for an entry that the edit removes.
    std::string after;
    // The entry as the user finds it afterwards ("Gruppe > Name"), or as it was for a removed
    // entry, and its own text then: for messages.
    std::string name;
    std::string text;
};

struct KeyRename {
    std::string from;
    std::string to;
    bool operator==(const KeyRename&) const = default;
};

struct Plan {
    // Existing keys that take another name, each once, in the order of the changes.
    std::vector<KeyRename> renames;
    // Keys of removed entries that no entry keeps: they go with the entry.
    std::vector<std::string> freed;
    // The names that entries take and did not have before: new entries and every rename's
    // target. A key found under such a name (other than one that moves away in this plan)
    // belongs to no entry and must not be inherited.
    std::vector<std::string> claimed;
    // Set when the edit must not be made; the message names both entries.
    std::string refusal;

    bool refused() const { return !refusal.empty(); }
};

// The key of every entry that the changes leave alone; the node key formed from its place
// unless a rename of it is still waiting.
using KeyOf = std::function<std::string(const CatalogueNode&)>;

// Which edit a plan is for: it chooses the words of a refusal.
enum class Edit { Adding, Renaming, Removing, Moving };

// The plan for changes, checked against every entry of the tree. Two entries that share a key
// before the edit may keep sharing it; the edit must not part them, nor give an entry a key that
// another one has or takes.
Plan plan(const CatalogueTree& tree, const std::vector<Change>& changes, const KeyOf& keyOf,
          Edit edit);

// The renames that undo renames.
std::vector<KeyRename> reversed(const std::vector<KeyRename>& renames);

// An entry as the user finds it in the tree: the texts from the top level down, joined by " > ";
// with text, the entry's own text replaced by it.
std::string entryName(const CatalogueNode& node);
std::string entryName(const CatalogueNode* parent, const std::string& text);

// The changes of adding an entry of text as the last child of parent (nullptr: the top level).
std::vector<Change> changesOfAdding(const CatalogueTree& tree, const CatalogueNode* parent,
                                    const std::string& text);
// The changes of removing node with its subtree: the subtree's keys go, the later siblings'
// indexes drop by one.
std::vector<Change> changesOfRemoving(const CatalogueTree& tree, const CatalogueNode& node,
                                      const KeyOf& keyOf);
// The changes of giving node the text.
std::vector<Change> changesOfRenaming(const CatalogueNode& node, const std::string& text,
                                      const KeyOf& keyOf);
// The changes of moving node with its subtree to row among the children of newParent (nullptr:
// the top level; row counted without the node, as CatalogueTree::move takes it).
std::vector<Change> changesOfMoving(const CatalogueTree& tree, const CatalogueNode& node,
                                    const CatalogueNode* newParent, int row, const KeyOf& keyOf);

} // namespace key_plan
} // namespace tavrolin
