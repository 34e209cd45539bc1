#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrolin {

// Registry value types, with the codes the registry uses.
enum class ValueType : std::uint32_t {
    None = 0,
    String = 1,       // REG_SZ
    ExpandString = 2, // REG_EXPAND_SZ
    Binary = 3,       // REG_BINARY
    Dword = 4,        // REG_DWORD
    MultiString = 7,  // REG_MULTI_SZ
};

struct RegistryValue {
    std::string name; // UTF-8; empty for the unnamed value
    ValueType type = ValueType::None;
    // Raw bytes. String values hold UTF-8 text with its terminating zero counted; the Windows
    // registry's backend converts from and to UTF-16.
    std::vector<std::uint8_t> data;
};

// Outcome of a value lookup. Unreadable: the value exists but its data cannot be fetched.
enum class ValueStatus { Found, Missing, Unreadable };

// A hive below HKEY_LOCAL_MACHINE with the registry's rules (backslash paths, names compared
// without case, 255 characters per name). Names and paths are UTF-8. No function throws; each
// reports failure through its result.
class RegistryBackend {
public:
    // An open key; 0 is never a valid handle. rootKey() is HKEY_LOCAL_MACHINE itself.
    using KeyHandle = std::uintptr_t;

    virtual ~RegistryBackend() = default;
    virtual KeyHandle rootKey() const = 0;
    // Opens an existing key below parent; an empty sub-path opens parent again.
    virtual std::optional<KeyHandle> openKey(KeyHandle parent, std::string_view subPath) = 0;
    // Opens the key, creating it and every missing key along the path.
    virtual std::optional<KeyHandle> createKey(KeyHandle parent, std::string_view subPath) = 0;
    virtual void closeKey(KeyHandle key) = 0;
    // Fills value (with its name as stored) when the status is Found.
    virtual ValueStatus queryValue(KeyHandle key, std::string_view name, RegistryValue& value) = 0;
    // Replaces a value of the same name (compared without case; the stored name stays) or adds
    // one.
    virtual bool setValue(KeyHandle key, const RegistryValue& value) = 0;
    virtual bool deleteValue(KeyHandle key, std::string_view name) = 0;
    // Deletes the key named by subPath below parent (parent itself for an empty sub-path);
    // refused while it has subkeys, and for the root.
    virtual bool deleteKey(KeyHandle parent, std::string_view subPath) = 0;
    // Subkey names sorted without regard to case.
    virtual std::vector<std::string> subkeyNames(KeyHandle key) = 0;
    // Values in the order in which they were created.
    virtual std::vector<RegistryValue> values(KeyHandle key) = 0;

    // Makes the calls up to the matching commitTransaction() one change, done whole or not at
    // all; calls may nest. A store without transactions (the Windows registry) does each call on
    // its own and keeps these defaults. begin and commit return false when the store refuses.
    virtual bool beginTransaction() { return true; }
    virtual bool commitTransaction() { return true; }
    // Undoes everything since the outermost begin; an enclosing commit then fails.
    virtual void rollbackTransaction() {}
};

// The store of this platform: the real registry on Windows, else the SQLite file
// $XDG_CONFIG_HOME/tavrolin/registry.sqlite3 (~/.config when unset), resolved at each call.
std::unique_ptr<RegistryBackend> openDefaultRegistry();

} // namespace tavrolin
