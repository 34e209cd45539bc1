#pragma once

#include "store/RegistryBackend.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>

struct sqlite3;
struct sqlite3_stmt;

namespace tavrolin {

// The HKEY_LOCAL_MACHINE hive in one SQLite file, for systems without the Windows registry.
// One connection per object; every call is one transaction of its own unless it runs inside
// beginTransaction()/commitTransaction(). docs/settings-store.md describes the schema.
class SqliteRegistryBackend final : public RegistryBackend {
public:
    // Opens the store file, creating it and its folders when missing. When it cannot be opened
    // for reading and writing, the backend is unavailable.
    explicit SqliteRegistryBackend(const std::filesystem::path& file);
    ~SqliteRegistryBackend() override;
    SqliteRegistryBackend(const SqliteRegistryBackend&) = delete;
    SqliteRegistryBackend& operator=(const SqliteRegistryBackend&) = delete;

    // False when the file could not be opened for writing (no right to write, not a store of
    // ours, no home folder). Then every key counts as missing and every change fails, as
    // without the right to write below HKEY_LOCAL_MACHINE.
    bool isAvailable() const { return m_db != nullptr; }

    KeyHandle rootKey() const override;
    std::optional<KeyHandle> openKey(KeyHandle parent, std::string_view subPath) override;
    std::optional<KeyHandle> createKey(KeyHandle parent, std::string_view subPath) override;
    void closeKey(KeyHandle key) override;
    ValueStatus queryValue(KeyHandle key, std::string_view name, RegistryValue& value) override;
    bool setValue(KeyHandle key, const RegistryValue& value) override;
    bool deleteValue(KeyHandle key, std::string_view name) override;
    bool deleteKey(KeyHandle parent, std::string_view subPath) override;
    std::vector<std::string> subkeyNames(KeyHandle key) override;
    std::vector<RegistryValue> values(KeyHandle key) override;
    bool beginTransaction() override;
    bool commitTransaction() override;
    void rollbackTransaction() override;

private:
    class Statement;
    using KeyId = std::int64_t;

    bool openStore(const std::filesystem::path& file);
    bool prepareSchema();
    bool execute(const char* sql);
    Statement statement(std::string_view sql);
    // Runs a change in a transaction of its own (or the caller's). A SQLite failure undoes the
    // transaction; a refusal (work returns false) changes nothing.
    template <typename Work> bool change(Work&& work);
    std::optional<KeyId> keyIdOf(KeyHandle handle);
    bool keyIsAlive(KeyId id);
    std::optional<KeyId> findSubkey(KeyId parent, std::string_view name);
    std::optional<KeyId> resolve(KeyHandle parent, std::string_view subPath);
    KeyHandle newHandle(KeyId id);

    sqlite3* m_db = nullptr;
    std::unordered_map<std::string_view, sqlite3_stmt*> m_statements;
    std::unordered_map<KeyHandle, KeyId> m_handles;
    KeyHandle m_nextHandle;
    int m_transactionDepth = 0;
    bool m_transactionFailed = false;
};

// $XDG_CONFIG_HOME/tavrolin/registry.sqlite3, or ~/.config/tavrolin/registry.sqlite3 when
// XDG_CONFIG_HOME is unset or not absolute; empty when there is no home folder either.
std::filesystem::path defaultRegistryFile();

} // namespace tavrolin
