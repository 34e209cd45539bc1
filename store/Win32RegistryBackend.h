#pragma once

#include "store/RegistryBackend.h"

#include <memory>
#include <string>
#include <string_view>

namespace tavrolin {

// The part of the registry a store stands on. The program's settings live below the current
// user's part: a standard user may not write below HKEY_LOCAL_MACHINE, and a 64-bit program
// gets no registry virtualization there. The machine's part holds the game's entry and the
// settings that earlier releases of the program kept there.
enum class RegistryHive { CurrentUser, LocalMachine };

// The settings store in the Windows registry, through the Unicode functions of advapi32, in the
// registry view of 32-bit programs. Every key is opened with full access, or for reading only in
// a read-only store. Names and texts are converted between UTF-8 and UTF-16, so that every
// letter is kept whatever the system's code page; bytes that are no valid UTF-8 are refused
// rather than stored under another name. What earlier releases stored through the ANSI
// functions reads as before: the registry holds it in UTF-16 as well.
class Win32RegistryBackend : public RegistryBackend {
public:
    // Rooted at HKEY_CURRENT_USER itself: the program's own store.
    Win32RegistryBackend();
    // Rooted at a key below HKEY_CURRENT_USER, created when missing; a private store for tests.
    // Throws Error when the key cannot be created.
    explicit Win32RegistryBackend(std::string_view rootPath);
    // Rooted at the hive itself (an empty path) or at a key below it. A writable store creates
    // the key when missing; a read-only one opens only an existing key and writes nothing.
    // Throws Error when the key cannot be opened or created.
    Win32RegistryBackend(RegistryHive hive, std::string_view rootPath, bool readOnly);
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
    unsigned long m_access;
    bool m_ownsRoot = false;
};

// Roots the store that openDefaultRegistry() returns at a key below HKEY_CURRENT_USER instead
// of HKEY_CURRENT_USER itself; an empty path restores the default. Tests use it to keep each
// test's keys apart, as XDG_CONFIG_HOME does for the SQLite store. Without it, the environment
// variable TAVROLIN_REGISTRY_ROOT names such a key, so that a test can hand a store of its own
// to a program it starts.
void setDefaultRegistryRoot(std::string rootPath);

// The machine's part of the registry, read only, in the view of 32-bit programs: where the
// game's installer writes its entry and where earlier releases kept the program's settings.
// Throws Error when it cannot be opened.
std::unique_ptr<RegistryBackend> openMachineRegistry();

} // namespace tavrolin
