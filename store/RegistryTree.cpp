/*
 * Works from the leaves up, since a backend may refuse, as the SQLite one does, to delete a key
 * that still has subkeys.
 */
#include "store/RegistryTree.h"

#include "store/RegistryKey.h"

namespace tavrolin {

bool deleteKeyTree(RegistryBackend& backend, RegistryBackend::KeyHandle parent,
                   std::string_view subPath)
{
    bool subkeysGone = true;
    {
        RegistryKey key(backend, backend.openKey(parent, subPath));
        if (!key)
            return false;
        const auto names = backend.subkeyNames(key.handle());
        // The recursive call stands before the &&, so a refused subkey does not keep its siblings
        // from being deleted.
        for (auto name = names.rbegin(); name != names.rend(); ++name)
            subkeysGone = deleteKeyTree(backend, key.handle(), *name) && subkeysGone;
    }
    return backend.deleteKey(parent, subPath) && subkeysGone;
}

} // namespace tavrolin
