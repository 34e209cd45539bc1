#pragma once

#include "catalogue/KeyPlan.h"

#include <string>
#include <utility>
#include <vector>

namespace tavrolin {

class RegistryBackend;

// Carries out a key plan in the settings store, so that it can be taken back until the edit it
// belongs to has reached the catalogue file.
namespace key_changes {

// A key that belonged to no entry, found where an entry's key goes: kept under a name that no
// entry can form (node keys end in digits), never inherited and never deleted.
struct SetAside {
    std::string key;
    std::string folder; // its "Path", empty when it had none or it could not be read
    std::string asideName;
};

// A folder stored for an entry as part of the same edit, with any further values written
// beside its "Path" (a backup's record).
struct FolderWrite {
    std::string key;
    std::string folder;
    std::vector<std::pair<std::string, std::string>> values = {};
};

// The steps one plan made in the store, in order.
class AppliedKeys {
public:
    // The leftover keys that the plan moved out of the way.
    const std::vector<SetAside>& setAside() const { return m_setAside; }

    // Puts every key back where it was, in one transaction, last step first. Throws Error when
    // the store refuses.
    void takeBack(RegistryBackend& store);
    // Once the edit is saved: the keys of removed entries, parked until now, go for good.
    // Failures are not reported; a parked key belongs to no entry.
    void finish(RegistryBackend& store);

private:
    friend AppliedKeys apply(RegistryBackend& store, const key_plan::Plan& plan,
                             const std::vector<FolderWrite>& writes);
    struct Step {
        enum class Kind { Moved, CreatedKey, WroteFolder } kind = Kind::Moved;
        std::string from; // Moved: the old name; else the key
        std::string to;   // Moved: the new name
        bool hadFolder = false;
        std::string oldFolder;
        // WroteFolder: the values written beside "Path", and those of them the key held before.
        std::vector<std::string> writtenValues;
        std::vector<std::pair<std::string, std::string>> oldValues;

        static Step moved(std::string from, std::string to)
        {
            Step step;
            step.kind = Kind::Moved;
            step.from = std::move(from);
            step.to = std::move(to);
            return step;
        }
    };
    // Undoes the steps on an open accessor of the key of node keys; false at the first failure.
    bool undo(RegistryBackend& store);

    std::vector<Step> m_steps;
    std::vector<std::string> m_parked;
    std::vector<SetAside> m_setAside;
};

// In one transaction of the store: the keys of removed entries are parked under temporary
// names, leftover keys where entries' keys go are set aside, every rename is made (through
// temporary names, so that keys that trade places never meet), and the folders are written.
// Where any step fails, the steps made so far are undone (the Windows registry has no
// transactions) and Error is thrown with the store's reason; nothing has changed then.
AppliedKeys apply(RegistryBackend& store, const key_plan::Plan& plan,
                  const std::vector<FolderWrite>& writes = {});

// The name under which a leftover key is set aside, the first of "<key> (beiseitegelegt)",
// "<key> (beiseitegelegt 2)", ... that exists is passed over by apply.
std::string asideName(const std::string& key, int number);

} // namespace key_changes
} // namespace tavrolin
