#pragma once

#include "store/RegistryBackend.h"

#include <string>
#include <string_view>

namespace tavrolin {

// The settings store in the Windows registry, through the ANSI functions of advapi32. Every key
// is opened with full access. Names and texts are converted between UTF-8 and Windows-1252; a
// name or text that Windows-1252 cannot hold is refused rather than stored under another name.
class Win32RegistryBackend : public RegistryBackend {
public:
    // Rooted at HKEY_LOCAL_MACHINE itself.
    Win32RegistryBackend();
    // Rooted at a key below HKEY_LOCAL_MACHINE, created when missing; a private store for tests.
    // Throws Error when the key cannot be created.
    explicit Win32RegistryBackend(std::string_view rootPath);
    ~Win32RegistryBackend() override;
    Win32RegistryBackend(const Win32RegistryBackend&) = delete;
    Win32RegistryBackend& operator=(const Win32RegistryBackend&) = delete;

    KeyHandle rootKey() const override { return m_root; }
    std::optional<KeyHandle> openKey(KeyHandle parent, std::string_view subPath) override;
    std::optional<KeyHandle> createKey(KeyHandle parent, std::string_view subPath) override;
    void closeKey(KeyHandle key) override;
    ValueStatus queryValue(KeyHandle key, std::string_view name, RegistryValue& value) override;
    bool setValue(KeyHandle key, const RegistryValue& value) override;
    bool deleteValue(KeyHandle key, std::string_view name) override;
    bool deleteKey(KeyHandle parent, std::string_view subPath) override;
    std::vector<std::string> subkeyNames(KeyHandle key) override;
    std::vector<RegistryValue> values(KeyHandle key) override;

private:
    KeyHandle m_root;
    bool m_ownsRoot = false;
};

// Roots the store that openDefaultRegistry() returns at a key below HKEY_LOCAL_MACHINE instead
// of HKEY_LOCAL_MACHINE itself; an empty path restores the default. Tests use it to keep each
// test's keys apart, as XDG_CONFIG_HOME does for the SQLite store.
void setDefaultRegistryRoot(std::string rootPath);

} // namespace tavrolin
