#include "catalogue/KeyPlan.h"

#include "catalogue/CatalogueTree.h"
#include "catalogue/NodeKey.h"
#include "catalogue/NodeKeyClash.h"
#include "store/RegistryNames.h"
#include "store/SettingsKeys.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace tavrolin::key_plan {

namespace {

std::string quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

// A new clash: clashing would take the key that other has or takes.
std::string clashRefusal(Edit edit, const Change& clashing, const std::string& other)
{
    switch (edit) {
    case Edit::Adding:
    case Edit::Renaming:
        return "Ein Eintrag " + quoted(clashing.text) +
               " an dieser Stelle hätte denselben Schlüssel wie " + quoted(other) +
               " und teilte mit ihm die Verzeichnisangabe. Bitte wählen Sie eine andere "
               "Bezeichnung!";
    case Edit::Moving:
        return "An der neuen Stelle hätte " + quoted(clashing.name) + " denselben Schlüssel wie " +
               quoted(other) +
               " und teilte mit ihm die Verzeichnisangabe. Der Eintrag wurde nicht verschoben!";
    case Edit::Removing:
        break;
    }
    return "Nach dem Löschen hätte " + quoted(clashing.name) + " denselben Schlüssel wie " +
           quoted(other) +
           " und teilte mit ihm die Verzeichnisangabe. Der Eintrag wurde nicht gelöscht! "
           "Benennen Sie zuerst einen der beiden Einträge um.";
}

// Two entries that share a key now, of which the edit would give only one another.
std::string separationRefusal(Edit edit, const std::string& first, const std::string& second)
{
    const char* doing = "Verschieben";
    const char* done = "verschoben";
    switch (edit) {
    case Edit::Adding:
    case Edit::Moving:
        break;
    case Edit::Renaming:
        doing = "Umbenennen";
        done = "umbenannt";
        break;
    case Edit::Removing:
        doing = "Löschen";
        done = "gelöscht";
        break;
    }
    return quoted(first) + " und " + quoted(second) +
           " teilen sich eine Verzeichnisangabe, die das " + doing +
           " nur einem von beiden lassen könnte. Der Eintrag wurde nicht " + done + "!";
}

std::vector<const CatalogueNode*> childrenOf(const CatalogueTree& tree, const CatalogueNode* parent)
{
    std::vector<const CatalogueNode*> list;
    const int count = tree.childCountOf(parent);
    list.reserve(static_cast<size_t>(count) + 1);
    for (int row = 0; row < count; ++row)
        list.push_back(tree.childOf(parent, row));
    return list;
}

int levelBelow(const CatalogueNode* parent)
{
    return parent ? parent->level() + 1 : 0;
}

// The name of an entry whose ancestors are those of parent.
std::string nameBelow(const CatalogueNode* parent, const std::string& text)
{
    return parent ? entryName(*parent) + " > " + text : text;
}

// Whether the store can hold the key below the key of node keys and open it by its whole path:
// at most 255 characters a name and 260 for the path.
bool storeCanHold(const std::string& key)
{
    const std::string path = std::string(settings::NodeKeysRoot) + "\\" + key;
    return splitKeyPath(path).has_value();
}

std::string tooLongRefusal(const Change& change)
{
    return "Die Bezeichnung \"" + change.text + "\" ist zu lang: Der Einstellungsspeicher kann " +
           "ihre Verzeichnisangabe an dieser Stelle nicht aufnehmen. Bitte wählen Sie eine kürzere " +
           "Bezeichnung!";
}

} // namespace

std::string entryName(const CatalogueNode& node)
{
    std::vector<const std::string*> texts;
    for (const CatalogueNode* up = &node; up; up = up->parent())
        texts.push_back(&up->text());
    std::string name;
    for (auto text = texts.rbegin(); text != texts.rend(); ++text) {
        if (!name.empty())
            name += " > ";
        name += **text;
    }
    return name;
}

std::string entryName(const CatalogueNode* parent, const std::string& text)
{
    return nameBelow(parent, text);
}

Plan plan(const CatalogueTree& tree, const std::vector<Change>& changes, const KeyOf& keyOf,
          Edit edit)
{
    Plan result;
    struct Folded {
        const Change* change;
        std::string before; // comparable, empty for an added entry
        std::string after;  // comparable, empty for a removed entry
    };
    std::vector<Folded> folded;
    folded.reserve(changes.size());
    std::unordered_set<const CatalogueNode*> affected;
    for (const Change& change : changes) {
        if (change.node)
            affected.insert(change.node);
        if (!change.after.empty() && change.after != change.before && !storeCanHold(change.after)) {
            result.refusal = tooLongRefusal(change);
            return result;
        }
        // An entry whose key stays takes part in the checks all the same, as one that keeps it.
        folded.push_back(
            {&change, change.before.empty() ? std::string() : comparableNodeKey(change.before),
             change.after.empty() ? std::string() : comparableNodeKey(change.after)});
    }

    // The surviving entries by the key they have now, and the key each takes.
    std::unordered_map<std::string, const Folded*> movingFrom;
    // Every key that a surviving or added entry of the changes has afterwards.
    std::unordered_map<std::string, const Folded*> takenBy;
    for (const Folded& entry : folded) {
        if (entry.after.empty())
            continue;
        if (!entry.before.empty()) {
            const auto [known, added] = movingFrom.emplace(entry.before, &entry);
            // Two entries sharing a key now: one folder cannot follow them to two keys.
            if (!added && known->second->after != entry.after) {
                result.refusal =
                    separationRefusal(edit, known->second->change->name, entry.change->name);
                return result;
            }
        }
        const auto [taken, added] = takenBy.emplace(entry.after, &entry);
        // Two entries meeting in one key afterwards that did not share one before.
        if (!added && (entry.before.empty() || taken->second->before != entry.before)) {
            // An added entry is the one the message is about.
            const bool firstIsNew = taken->second->before.empty();
            const Change& clashing = firstIsNew ? *taken->second->change : *entry.change;
            const Change& other = firstIsNew ? *entry.change : *taken->second->change;
            result.refusal = clashRefusal(edit, clashing, other.name);
            return result;
        }
    }

    // Every other entry keeps its key, before and after.
    std::unordered_set<std::string> keptByOthers;
    tree.forEachInTreeOrder([&](CatalogueNode* other) {
        if (affected.count(other))
            return true;
        std::string kept = comparableNodeKey(keyOf(*other));
        const auto moving = movingFrom.find(kept);
        if (moving != movingFrom.end() && moving->second->after != kept) {
            result.refusal =
                separationRefusal(edit, moving->second->change->name, entryName(*other));
            return false;
        }
        const auto taken = takenBy.find(kept);
        if (taken != takenBy.end() && taken->second->before != kept) {
            result.refusal = clashRefusal(edit, *taken->second->change, entryName(*other));
            return false;
        }
        keptByOthers.insert(std::move(kept));
        return true;
    });
    if (result.refused())
        return result;

    std::unordered_set<std::string> renamed;
    std::unordered_set<std::string> freed;
    for (const Folded& entry : folded) {
        if (entry.before == entry.after)
            continue;
        if (entry.after.empty()) {
            // A key that another entry keeps or takes along stays.
            if (!keptByOthers.count(entry.before) && !movingFrom.count(entry.before) &&
                freed.insert(entry.before).second)
                result.freed.push_back(entry.change->before);
            continue;
        }
        result.claimed.push_back(entry.change->after);
        if (!entry.before.empty() && renamed.insert(entry.before).second)
            result.renames.push_back({entry.change->before, entry.change->after});
    }
    return result;
}

std::vector<KeyRename> reversed(const std::vector<KeyRename>& renames)
{
    std::vector<KeyRename> back;
    back.reserve(renames.size());
    for (const KeyRename& rename : renames)
        back.push_back({rename.to, rename.from});
    return back;
}

std::vector<Change> changesOfAdding(const CatalogueTree& tree, const CatalogueNode* parent,
                                    const std::string& text)
{
    return {Change{nullptr, {}, nodeKey(text, levelBelow(parent), tree.childCountOf(parent)),
                   nameBelow(parent, text), text}};
}

std::vector<Change> changesOfRemoving(const CatalogueTree& tree, const CatalogueNode& node,
                                      const KeyOf& keyOf)
{
    std::vector<Change> changes;
    // The subtree, without recursion, as it may be deep.
    std::vector<const CatalogueNode*> pending{&node};
    while (!pending.empty()) {
        const CatalogueNode* gone = pending.back();
        pending.pop_back();
        changes.push_back({gone, keyOf(*gone), {}, entryName(*gone), gone->text()});
        for (int child = gone->childCount() - 1; child >= 0; --child)
            pending.push_back(gone->child(child));
    }
    const int level = node.level();
    const std::vector<const CatalogueNode*> siblings = childrenOf(tree, node.parent());
    for (size_t row = static_cast<size_t>(node.index()) + 1; row < siblings.size(); ++row) {
        const CatalogueNode* later = siblings[row];
        changes.push_back({later, keyOf(*later),
                           nodeKey(later->text(), level, static_cast<int>(row) - 1),
                           entryName(*later), later->text()});
    }
    return changes;
}

std::vector<Change> changesOfRenaming(const CatalogueNode& node, const std::string& text,
                                      const KeyOf& keyOf)
{
    return {Change{&node, keyOf(node), nodeKey(text, node.level(), node.index()),
                   nameBelow(node.parent(), text), text}};
}

std::vector<Change> changesOfMoving(const CatalogueTree& tree, const CatalogueNode& node,
                                    const CatalogueNode* newParent, int row, const KeyOf& keyOf)
{
    std::vector<Change> changes;
    const auto note = [&](const CatalogueNode* changed, const CatalogueNode* parentAfter,
                          int level, int index) {
        changes.push_back({changed, keyOf(*changed), nodeKey(changed->text(), level, index),
                           nameBelow(parentAfter, changed->text()), changed->text()});
    };
    const CatalogueNode* oldParent = node.parent();
    const int oldLevel = node.level();
    const int newLevel = levelBelow(newParent);
    // The sibling lists as they will be.
    std::vector<const CatalogueNode*> oldList = childrenOf(tree, oldParent);
    oldList.erase(oldList.begin() + node.index());
    if (oldParent == newParent) {
        oldList.insert(oldList.begin() + row, &node);
        for (size_t index = 0; index < oldList.size(); ++index)
            note(oldList[index], oldParent, oldLevel, static_cast<int>(index));
    } else {
        for (size_t index = 0; index < oldList.size(); ++index)
            note(oldList[index], oldParent, oldLevel, static_cast<int>(index));
        std::vector<const CatalogueNode*> newList = childrenOf(tree, newParent);
        newList.insert(newList.begin() + row, &node);
        for (size_t index = 0; index < newList.size(); ++index)
            note(newList[index], newParent, newLevel, static_cast<int>(index));
    }
    // Below the node every key keeps its index and takes the new level; without recursion, as
    // a subtree may be deep. Names are given as they will read.
    const int shift = newLevel - oldLevel;
    if (shift != 0) {
        const std::string movedName = nameBelow(newParent, node.text());
        struct Pending {
            const CatalogueNode* node;
            int level; // now
            std::string parentName; // afterwards
        };
        std::vector<Pending> pending;
        for (int child = node.childCount() - 1; child >= 0; --child)
            pending.push_back({node.child(child), oldLevel + 1, movedName});
        while (!pending.empty()) {
            Pending below = std::move(pending.back());
            pending.pop_back();
            std::string name = below.parentName + " > " + below.node->text();
            changes.push_back({below.node, keyOf(*below.node),
                               nodeKey(below.node->text(), below.level + shift, below.node->index()),
                               name, below.node->text()});
            for (int child = below.node->childCount() - 1; child >= 0; --child)
                pending.push_back({below.node->child(child), below.level + 1, name});
        }
    }
    return changes;
}

} // namespace tavrolin::key_plan
