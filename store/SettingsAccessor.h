#pragma once

#include "store/RegistryBackend.h"

#include <memory>
#include <string>
#include <string_view>

namespace tavrolin {

// Short-lived access to the settings store, rooted at HKEY_LOCAL_MACHINE, holding at most one
// open key. Make one per handler's task; destruction releases it. Texts are UTF-8.
class SettingsAccessor {
public:
    // Uses the platform's default store.
    SettingsAccessor();
    // Uses a given backend, which must outlive the accessor.
    explicit SettingsAccessor(RegistryBackend& backend);
    ~SettingsAccessor();
    SettingsAccessor(const SettingsAccessor&) = delete;
    SettingsAccessor& operator=(const SettingsAccessor&) = delete;

    // Opens a key below the current key, or below the root when none is open; with create,
    // makes it and any missing keys along the path. The opened key becomes the current key;
    // on failure the current key stays. A key that cannot be opened for writing counts as
    // missing.
    bool openKey(std::string_view path, bool create);
    // Whether openKey(path, false) would succeed; nothing changes.
    bool keyExists(std::string_view path);
    // The text up to its first zero, from the current key; string and expandable string alike,
    // nothing expanded. Empty when no key is open or the value is missing or empty. Throws
    // Error with "Ungültiger Datentyp für '%s'" for a value of another type and with
    // "Konnte Daten für '%s' nicht holen" when it exists but cannot be read.
    std::string readString(std::string_view name);
    // Throws Error with "Konnte Daten für '%s' nicht setzen" when it cannot write.
    void writeString(std::string_view name, std::string_view text);
    // Deletes the key with all its subkeys, last subkey first, all or nothing where the store
    // allows. Failures are not reported.
    void deleteKey(std::string_view path);
    // Moves a key with its values (types kept) and subkeys when the old one exists and the new
    // one does not, and the new one would not lie inside the old one; else nothing happens.
    // All or nothing where the store allows. Throws Error with
    // "Erzeugung von Schlüssel %s misslungen" when the target cannot be made, and with the
    // write or read message of a value or subkey whose copy fails.
    void moveKey(std::string_view oldPath, std::string_view newPath);
    // Closes the current key; the accessor cannot be used afterwards.
    void release();

private:
    // The current key, or the root when none is open: where paths are taken from.
    RegistryBackend::KeyHandle baseKey() const;
    void closeCurrentKey();

    std::unique_ptr<RegistryBackend> m_ownedBackend;
    RegistryBackend* m_backend = nullptr;
    RegistryBackend::KeyHandle m_currentKey = 0;
};

} // namespace tavrolin
