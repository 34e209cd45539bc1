/*
 * Copies one key tree between two registry backends, provided the target lacks it. The copy runs
 * in a transaction of the target; when copying fails, the tree is rolled back and also deleted,
 * because a leftover key would count as adopted settings at the next call. On Windows the
 * machine's registry is the source and the default store the target.
 */
#include "store/SettingsAdoption.h"

#include "store/RegistryKey.h"
#include "store/RegistryTree.h"
#include "store/SettingsKeys.h"

#ifdef _WIN32
#include "store/Win32RegistryBackend.h"
#endif

#include <exception>
#include <string>

namespace tavrolin {

namespace {

// Copies the values and subkeys of from into to, depth first; false at the first failure.
bool copyKeyContents(RegistryBackend& source, RegistryBackend::KeyHandle from,
                     RegistryBackend& target, RegistryBackend::KeyHandle to)
{
    for (const RegistryValue& value : source.values(from)) {
        if (!target.setValue(to, value))
            return false;
    }
    for (const std::string& name : source.subkeyNames(from)) {
        const RegistryKey child(source, source.openKey(from, name));
        const RegistryKey copy(target, target.createKey(to, name));
        if (!child || !copy || !copyKeyContents(source, child.handle(), target, copy.handle()))
            return false;
    }
    return true;
}

} // namespace

bool adoptEarlierSettings(RegistryBackend& earlier, RegistryBackend& current)
{
    const std::string path = settings::ProgramKey;
    // The key alone decides, even an empty one, so settings already made in the current store are
    // not overwritten.
    if (RegistryKey(current, current.openKey(current.rootKey(), path)))
        return false;
    const RegistryKey from(earlier, earlier.openKey(earlier.rootKey(), path));
    if (!from)
        return false;
    if (!current.beginTransaction())
        return false;
    bool copied = false;
    {
        // The block ends the target's RegistryKey before the transaction is closed or the tree
        // deleted.
        const RegistryKey to(current, current.createKey(current.rootKey(), path));
        copied = to && copyKeyContents(earlier, from.handle(), current, to.handle());
    }
    if (copied) {
        copied = current.commitTransaction();
    } else {
        // After a rollback that took effect, deleteKeyTree finds no key and returns false, which
        // is ignored.
        current.rollbackTransaction();
        // The registry has no transactions: what was copied goes again.
        deleteKeyTree(current, current.rootKey(), path);
    }
    return copied;
}

void adoptMachineSettings()
{
#ifdef _WIN32
    try {
        const auto machine = openMachineRegistry();
        const auto user = openDefaultRegistry();
        adoptEarlierSettings(*machine, *user);
    } catch (const std::exception&) {
        // No machine registry to read: nothing to adopt.
    }
#endif
}

} // namespace tavrolin
