#include "catalogue/KeyChanges.h"

#include "base/Errors.h"
#include "catalogue/NodeKeyClash.h"
#include "store/RegistryBackend.h"
#include "store/RegistryKey.h"
#include "store/RegistryTransaction.h"
#include "store/SettingsAccessor.h"
#include "store/SettingsKeys.h"

#include <algorithm>
#include <exception>
#include <unordered_set>

namespace tavrolin::key_changes {

namespace {

constexpr const char* kStoreFailed =
    "Die Verzeichnisangaben der Einträge konnten im Einstellungsspeicher nicht angepasst werden "
    "(%s). Der Katalog und alle Verzeichnisangaben bleiben unverändert.";
constexpr const char* kTakeBackFailed =
    "Die Verzeichnisangaben der Einträge konnten nicht zurückgesetzt werden (%s).";

std::string keyPath(const std::string& nodeKey)
{
    return std::string(settings::NodeKeysRoot) + "\\" + nodeKey;
}

// A temporary name below the key of node keys; it ends in a letter, which no node key does.
std::string freeTemporaryName(SettingsAccessor& nodeKeys, int& next)
{
    for (;;) {
        std::string name = "~tavrolin-" + std::to_string(next++) + "-zwischenablage";
        if (!nodeKeys.keyExists(name))
            return name;
    }
}

// The folder stored under a node key; false when the key is missing or cannot be read.
bool readFolder(RegistryBackend& store, const std::string& nodeKey, std::string& folder)
{
    try {
        SettingsAccessor registry(store);
        if (!registry.openKey(keyPath(nodeKey), false))
            return false;
        folder = registry.readString(settings::NodePathValue);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool hasValue(RegistryBackend& store, const std::string& nodeKey, const std::string& name)
{
    RegistryKey key(store, store.openKey(store.rootKey(), keyPath(nodeKey)));
    if (!key)
        return false;
    RegistryValue value;
    return store.queryValue(key.handle(), name, value) == ValueStatus::Found;
}

bool hasFolderValue(RegistryBackend& store, const std::string& nodeKey)
{
    return hasValue(store, nodeKey, settings::NodePathValue);
}

// A text value under a node key; false when it is missing or cannot be read.
bool readValue(RegistryBackend& store, const std::string& nodeKey, const std::string& name,
               std::string& text)
{
    if (!hasValue(store, nodeKey, name))
        return false;
    try {
        SettingsAccessor registry(store);
        if (!registry.openKey(keyPath(nodeKey), false))
            return false;
        text = registry.readString(name);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// Moves a key below the key of node keys to a name that no key has, or throws: moveKey gives up
// quietly where the old key is missing or the new one exists, and such a step must not pass
// unnoticed. A store without transactions (the Windows registry) may have made part of the new
// key when a later step of the move failed: that part goes again, as the old key stays whole.
void moveOrThrow(SettingsAccessor& nodeKeys, const std::string& from, const std::string& to)
{
    const auto removeHalfMade = [&] {
        try {
            if (nodeKeys.keyExists(from) && nodeKeys.keyExists(to))
                nodeKeys.deleteKey(to);
        } catch (const std::exception&) {
        }
    };
    try {
        nodeKeys.moveKey(from, to);
    } catch (...) {
        removeHalfMade();
        throw;
    }
    if (nodeKeys.keyExists(from) || !nodeKeys.keyExists(to)) {
        removeHalfMade();
        throw Error(formatMessage("Schlüssel %s kann nicht umbenannt werden", from));
    }
}

} // namespace

std::string asideName(const std::string& key, int number)
{
    return number <= 1 ? key + " (beiseitegelegt)"
                       : key + " (beiseitegelegt " + std::to_string(number) + ")";
}

AppliedKeys apply(RegistryBackend& store, const key_plan::Plan& plan,
                  const std::vector<FolderWrite>& writes)
{
    AppliedKeys applied;
    if (plan.renames.empty() && plan.freed.empty() && plan.claimed.empty() && writes.empty())
        return applied;
    RegistryTransaction transaction(store);
    try {
        if (!transaction.isOpen())
            throw Error("der Speicher ist belegt oder nicht beschreibbar");
        SettingsAccessor nodeKeys(store);
        // Without the key of node keys no entry has a key; only writes make it.
        if (!nodeKeys.openKey(settings::NodeKeysRoot, !writes.empty())) {
            if (!writes.empty())
                throw Error(formatMessage("Erzeugung von Schlüssel %s misslungen",
                                          settings::NodeKeysRoot));
            if (!transaction.commit())
                throw Error("der Speicher ist belegt oder nicht beschreibbar");
            return applied;
        }
        int next = 0;
        using Kind = AppliedKeys::Step::Kind;
        // The removed entries' keys leave their names first, so that a later sibling of the same
        // text can take the name.
        for (const std::string& key : plan.freed) {
            if (!nodeKeys.keyExists(key))
                continue;
            std::string parked = freeTemporaryName(nodeKeys, next);
            moveOrThrow(nodeKeys, key, parked);
            applied.m_steps.push_back(AppliedKeys::Step::moved(key, parked));
            applied.m_parked.push_back(std::move(parked));
        }
        // Names that entries take, holding a key of no entry: set aside, never inherited.
        std::unordered_set<std::string> movingAway;
        for (const auto& rename : plan.renames)
            movingAway.insert(comparableNodeKey(rename.from));
        std::unordered_set<std::string> checked;
        for (const std::string& key : plan.claimed) {
            const std::string comparable = comparableNodeKey(key);
            if (movingAway.count(comparable) || !checked.insert(comparable).second ||
                !nodeKeys.keyExists(key))
                continue;
            SetAside aside{key, {}, {}};
            readFolder(store, key, aside.folder);
            for (int number = 1;; ++number) {
                aside.asideName = asideName(key, number);
                if (!nodeKeys.keyExists(aside.asideName))
                    break;
            }
            moveOrThrow(nodeKeys, key, aside.asideName);
            applied.m_steps.push_back(AppliedKeys::Step::moved(key, aside.asideName));
            applied.m_setAside.push_back(std::move(aside));
        }
        // Every rename through a temporary name, so that keys that trade places never meet.
        std::vector<std::pair<std::string, const key_plan::KeyRename*>> parked;
        for (const auto& rename : plan.renames) {
            if (!nodeKeys.keyExists(rename.from))
                continue;
            std::string temporary = freeTemporaryName(nodeKeys, next);
            moveOrThrow(nodeKeys, rename.from, temporary);
            applied.m_steps.push_back(AppliedKeys::Step::moved(rename.from, temporary));
            parked.emplace_back(std::move(temporary), &rename);
        }
        for (const auto& [temporary, rename] : parked) {
            moveOrThrow(nodeKeys, temporary, rename->to);
            applied.m_steps.push_back(AppliedKeys::Step::moved(temporary, rename->to));
        }
        nodeKeys.release();
        for (const FolderWrite& write : writes) {
            AppliedKeys::Step step = AppliedKeys::Step::moved(write.key, {});
            step.kind = Kind::WroteFolder;
            SettingsAccessor target(store);
            if (!target.keyExists(keyPath(write.key))) {
                step.kind = Kind::CreatedKey;
            } else {
                step.hadFolder = hasFolderValue(store, write.key);
                if (step.hadFolder)
                    readFolder(store, write.key, step.oldFolder);
                for (const auto& [name, text] : write.values) {
                    step.writtenValues.push_back(name);
                    std::string oldText;
                    if (readValue(store, write.key, name, oldText))
                        step.oldValues.emplace_back(name, std::move(oldText));
                }
            }
            if (!target.openKey(keyPath(write.key), true))
                throw Error(formatMessage("Erzeugung von Schlüssel %s misslungen", write.key));
            applied.m_steps.push_back(step);
            target.writeString(settings::NodePathValue, write.folder);
            for (const auto& [name, text] : write.values)
                target.writeString(name, text);
        }
        if (!transaction.commit())
            throw Error("der Speicher hat die Änderung nicht übernommen");
    } catch (const std::exception& failure) {
        // A store with transactions undoes everything on the way out; the Windows registry
        // needs every step taken back by hand.
        applied.undo(store);
        throw Error(formatMessage(kStoreFailed, failure.what()));
    }
    return applied;
}

bool AppliedKeys::undo(RegistryBackend& store)
{
    bool complete = true;
    for (auto step = m_steps.rbegin(); step != m_steps.rend(); ++step) {
        try {
            switch (step->kind) {
            case Step::Kind::Moved: {
                SettingsAccessor nodeKeys(store);
                if (!nodeKeys.openKey(settings::NodeKeysRoot, false))
                    complete = false;
                else if (nodeKeys.keyExists(step->to))
                    moveOrThrow(nodeKeys, step->to, step->from);
                break;
            }
            case Step::Kind::CreatedKey: {
                SettingsAccessor registry(store);
                registry.deleteKey(keyPath(step->from));
                break;
            }
            case Step::Kind::WroteFolder: {
                SettingsAccessor registry(store);
                if (!registry.openKey(keyPath(step->from), false))
                    break;
                if (step->hadFolder)
                    registry.writeString(settings::NodePathValue, step->oldFolder);
                for (const auto& [name, text] : step->oldValues)
                    registry.writeString(name, text);
                registry.release();
                std::vector<std::string> added;
                if (!step->hadFolder)
                    added.push_back(settings::NodePathValue);
                for (const std::string& name : step->writtenValues) {
                    const bool hadIt = std::any_of(
                        step->oldValues.begin(), step->oldValues.end(),
                        [&](const auto& old) { return old.first == name; });
                    if (!hadIt)
                        added.push_back(name);
                }
                RegistryKey key(store, store.openKey(store.rootKey(), keyPath(step->from)));
                if (key)
                    for (const std::string& name : added)
                        store.deleteValue(key.handle(), name);
                break;
            }
            }
        } catch (const std::exception&) {
            // The other steps are still taken back; the caller hears of the failure.
            complete = false;
        }
    }
    return complete;
}

void AppliedKeys::takeBack(RegistryBackend& store)
{
    if (m_steps.empty())
        return;
    RegistryTransaction transaction(store);
    if (!transaction.isOpen() || !undo(store) || !transaction.commit())
        throw Error(formatMessage(kTakeBackFailed, "der Speicher ist belegt oder nicht beschreibbar"));
    m_steps.clear();
    m_parked.clear();
    m_setAside.clear();
}

void AppliedKeys::finish(RegistryBackend& store)
{
    for (const std::string& parked : m_parked) {
        try {
            SettingsAccessor registry(store);
            registry.deleteKey(keyPath(parked));
        } catch (const std::exception&) {
        }
    }
    m_parked.clear();
    m_steps.clear();
}

} // namespace tavrolin::key_changes
