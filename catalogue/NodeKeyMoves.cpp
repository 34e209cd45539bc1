#include "catalogue/NodeKeyMoves.h"

#include "base/Errors.h"
#include "catalogue/CatalogueNode.h"
#include "catalogue/CatalogueTree.h"
#include "catalogue/NodeKey.h"
#include "catalogue/NodeKeyClash.h"
#include "store/RegistryTransaction.h"
#include "store/SettingsAccessor.h"
#include "store/SettingsKeys.h"

#include <exception>
#include <unordered_map>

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

namespace {

// A node of the moving subtree or of the two sibling lists, with its key before and after.
struct KeyChange {
    const CatalogueNode* node;
    std::string before;
    std::string after;
};

std::vector<const CatalogueNode*> childrenOf(const CatalogueTree& tree, const CatalogueNode* parent)
{
    std::vector<const CatalogueNode*> list;
    const int count = tree.childCountOf(parent);
    list.reserve(static_cast<size_t>(count) + 1);
    for (int row = 0; row < count; ++row)
        list.push_back(tree.childOf(parent, row));
    return list;
}

std::vector<KeyChange> keyChanges(const CatalogueTree& tree, const CatalogueNode& node,
                                  const CatalogueNode* newParent, int row)
{
    std::vector<KeyChange> changes;
    const auto note = [&](const CatalogueNode* changed, int level, int index) {
        std::string before = nodeKey(*changed);
        std::string after = nodeKey(changed->text(), level, index);
        if (before != after)
            changes.push_back({changed, std::move(before), std::move(after)});
    };
    const CatalogueNode* oldParent = node.parent();
    const int oldLevel = node.level();
    const int newLevel = newParent ? newParent->level() + 1 : 0;
    // The sibling lists as they will be.
    std::vector<const CatalogueNode*> oldList = childrenOf(tree, oldParent);
    oldList.erase(oldList.begin() + node.index());
    if (oldParent == newParent) {
        oldList.insert(oldList.begin() + row, &node);
        for (size_t index = 0; index < oldList.size(); ++index)
            note(oldList[index], oldLevel, static_cast<int>(index));
    } else {
        for (size_t index = 0; index < oldList.size(); ++index)
            note(oldList[index], oldLevel, static_cast<int>(index));
        std::vector<const CatalogueNode*> newList = childrenOf(tree, newParent);
        newList.insert(newList.begin() + row, &node);
        for (size_t index = 0; index < newList.size(); ++index)
            note(newList[index], newLevel, static_cast<int>(index));
    }
    // Below the node every key keeps its index and takes the new level; without recursion, as
    // a subtree may be deep.
    const int shift = newLevel - oldLevel;
    if (shift != 0) {
        std::vector<std::pair<const CatalogueNode*, int>> pending; // node, its level now
        for (int child = node.childCount() - 1; child >= 0; --child)
            pending.emplace_back(node.child(child), oldLevel + 1);
        while (!pending.empty()) {
            const auto [below, level] = pending.back();
            pending.pop_back();
            note(below, level + shift, below->index());
            for (int child = below->childCount() - 1; child >= 0; --child)
                pending.emplace_back(below->child(child), level + 1);
        }
    }
    return changes;
}

// A temporary name below the key of node keys that no key has.
std::string freeTemporaryName(SettingsAccessor& registry, size_t& next)
{
    for (;;) {
        std::string name = ".tavrolin-move-" + std::to_string(next++);
        if (!registry.keyExists(name))
            return name;
    }
}

} // namespace

MovePlan planMove(const CatalogueTree& tree, const CatalogueNode& node,
                  const CatalogueNode* newParent, int row)
{
    MovePlan plan;
    const std::vector<KeyChange> changes = keyChanges(tree, node, newParent, row);
    if (changes.empty())
        return plan;
    std::unordered_map<const CatalogueNode*, const KeyChange*> changeOf;
    // The new keys, each with the first node that takes it.
    std::unordered_map<std::string, const KeyChange*> takenBy;
    std::unordered_map<std::string, const KeyChange*> renameOf; // by the old key
    for (const KeyChange& change : changes) {
        changeOf.emplace(change.node, &change);
        takenBy.emplace(comparableNodeKey(change.after), &change);
    }
    // Two nodes may share a key: moved together to one new key they still share it, and the key
    // moves once; sent to two new keys, the one folder cannot follow both.
    for (const KeyChange& change : changes) {
        const std::string from = comparableNodeKey(change.before);
        const auto [known, added] = renameOf.emplace(from, &change);
        if (added) {
            plan.renames.push_back({change.before, change.after});
        } else if (comparableNodeKey(known->second->after) != comparableNodeKey(change.after)) {
            plan.clashing = change.node;
            plan.other = known->second->node;
            plan.separates = true;
            plan.renames.clear();
            return plan;
        }
    }
    // Every node as it stands after the move, against the keys that the move hands out.
    tree.forEachInTreeOrder([&](CatalogueNode* other) {
        const auto changed = changeOf.find(other);
        const bool moves = changed != changeOf.end();
        // A node the move leaves alone keeps its key, before and after.
        const std::string kept = moves ? std::string() : comparableNodeKey(nodeKey(*other));
        if (!moves) {
            const auto sharing = renameOf.find(kept);
            if (sharing != renameOf.end()) {
                plan.clashing = sharing->second->node;
                plan.other = other;
                plan.separates = true;
                return false;
            }
        }
        const auto taken = takenBy.find(moves ? comparableNodeKey(changed->second->after) : kept);
        if (taken == takenBy.end() || taken->second->node == other)
            return true;
        // Sharing a key before and after is no new clash.
        const std::string before = moves ? comparableNodeKey(changed->second->before) : kept;
        if (before == comparableNodeKey(taken->second->before))
            return true;
        plan.clashing = taken->second->node;
        plan.other = other;
        return false;
    });
    if (plan.clashing)
        plan.renames.clear();
    return plan;
}

void renameForMove(RegistryBackend& store, const std::vector<KeyRename>& renames)
{
    if (renames.empty())
        return;
    const Error failed("Die Schlüssel der verschobenen Einträge konnten nicht umbenannt werden");
    RegistryTransaction transaction(store);
    if (!transaction.isOpen())
        throw failed;
    SettingsAccessor registry(store);
    // The moves made so far, so that a store without transactions (the Windows registry) can be
    // put back by moving them back; with transactions the roll-back does it anyway.
    std::vector<std::pair<std::string, std::string>> made;
    const auto moveOrFail = [&](const std::string& from, const std::string& to) {
        registry.moveKey(from, to);
        // moveKey gives up quietly; a step that did not happen must not pass.
        if (registry.keyExists(from) || !registry.keyExists(to))
            throw failed;
        made.emplace_back(from, to);
    };
    try {
        if (!openNodeKeys(registry))
            return; // no key of any node
        std::vector<std::pair<std::string, const KeyRename*>> parked;
        size_t next = 0;
        for (const KeyRename& rename : renames) {
            if (!registry.keyExists(rename.from))
                continue;
            std::string temporary = freeTemporaryName(registry, next);
            moveOrFail(rename.from, temporary);
            parked.emplace_back(std::move(temporary), &rename);
        }
        for (const auto& [temporary, rename] : parked) {
            if (registry.keyExists(rename->to))
                registry.deleteKey(rename->to);
            moveOrFail(temporary, rename->to);
        }
    } catch (const std::exception&) {
        for (auto step = made.rbegin(); step != made.rend(); ++step) {
            try {
                registry.moveKey(step->second, step->first);
            } catch (const std::exception&) {
                // Best effort: the keys left where they are still hold their folders.
            }
        }
        throw failed; // a transaction is undone on the way out
    }
    if (!transaction.commit())
        throw failed;
}

std::vector<KeyRename> reversed(const std::vector<KeyRename>& renames)
{
    std::vector<KeyRename> back;
    back.reserve(renames.size());
    for (const KeyRename& rename : renames)
        back.push_back({rename.to, rename.from});
    return back;
}

} // namespace tavrolin::node_keys
