#include "fingerprint/FingerprintCache.h"

#include <cstdlib>
#include <sqlite3.h>
#include <string>
#include <system_error>

namespace tavrolin::fingerprint {

namespace {

// The schema's revision, kept in user_version; the table of a file with another revision is
// made afresh.
constexpr int SchemaVersion = 2;
constexpr int BusyTimeoutMilliseconds = 1000;
// A file changed again within the same tick of its file system's clock keeps its size and time.
// A hash read less than this long after the file's modification time is therefore not trusted
// later; FAT's two seconds are the coarsest clock a game folder may sit on.
constexpr std::int64_t UntrustedWindowNs = 2'000'000'000;

const char* const SchemaSql = R"sql(
CREATE TABLE file_hash (
    path        TEXT PRIMARY KEY,
    size        INTEGER NOT NULL,
    modified_ns INTEGER NOT NULL,
    inode       INTEGER NOT NULL,
    changed_ns  INTEGER NOT NULL,
    hash_low    INTEGER NOT NULL,
    hash_high   INTEGER NOT NULL,
    hashed_ns   INTEGER NOT NULL
);
)sql";

bool execute(sqlite3* database, const char* sql)
{
    return sqlite3_exec(database, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// A prepared statement that is finalised when it goes.
class Statement {
public:
    Statement(sqlite3* database, const char* sql)
    {
        if (sqlite3_prepare_v2(database, sql, -1, &m_statement, nullptr) != SQLITE_OK)
            m_statement = nullptr;
    }
    ~Statement() { sqlite3_finalize(m_statement); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    explicit operator bool() const { return m_statement != nullptr; }
    sqlite3_stmt* get() const { return m_statement; }

private:
    sqlite3_stmt* m_statement = nullptr;
};

} // namespace

FingerprintCache::FingerprintCache(const std::filesystem::path& file) : m_file(file)
{
    open();
}

FingerprintCache::~FingerprintCache()
{
    flush();
    closeDatabase();
}

std::filesystem::path FingerprintCache::defaultFile()
{
    std::filesystem::path cacheHome;
    const char* xdgCacheHome = std::getenv("XDG_CACHE_HOME");
    if (xdgCacheHome && *xdgCacheHome && std::filesystem::path(xdgCacheHome).is_absolute()) {
        cacheHome = xdgCacheHome;
    } else {
#ifdef _WIN32
        // The user's local application data, which is not copied between computers.
        const wchar_t* localAppData = _wgetenv(L"LOCALAPPDATA");
        if (!localAppData || !*localAppData)
            return {};
        return std::filesystem::path(localAppData) / "Tavrolin" / "fingerprints.sqlite3";
#else
        const char* home = std::getenv("HOME");
        if (!home || !*home)
            return {};
        cacheHome = std::filesystem::path(home) / ".cache";
#endif
    }
    return cacheHome / "tavrolin" / "fingerprints.sqlite3";
}

void FingerprintCache::open()
{
    if (m_file.empty())
        return;
    std::error_code ignored;
    std::filesystem::create_directories(m_file.parent_path(), ignored);
    // A second try starts from an empty file: whatever stood in the way of the first is gone.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (attempt > 0) {
            std::filesystem::remove(m_file, ignored);
            std::filesystem::path journal = m_file;
            journal += "-journal";
            std::filesystem::remove(journal, ignored);
        }
        // SQLite takes the file's name as UTF-8 on every system.
        const std::u8string name = m_file.u8string();
        const Loaded loaded =
            sqlite3_open_v2(reinterpret_cast<const char*>(name.c_str()), &m_database, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                            nullptr) == SQLITE_OK
                ? load()
                : Loaded::Damaged;
        if (loaded == Loaded::Yes)
            return;
        closeDatabase();
        m_entries.clear();
        // Another program holds the file longer than we wait: the file and its journal are
        // its own, and this scan does without them.
        if (loaded == Loaded::Busy)
            return;
    }
}

// Why the last statement failed: another connection's lock, or anything else.
FingerprintCache::Loaded FingerprintCache::failure() const
{
    const int code = sqlite3_errcode(m_database) & 0xff;
    return code == SQLITE_BUSY || code == SQLITE_LOCKED ? Loaded::Busy : Loaded::Damaged;
}

std::optional<int> FingerprintCache::schemaVersion() const
{
    Statement query(m_database, "PRAGMA user_version");
    if (!query || sqlite3_step(query.get()) != SQLITE_ROW)
        return std::nullopt;
    return sqlite3_column_int(query.get(), 0);
}

// Reads every entry, making the schema in a new file. Damaged when the file is damaged, foreign
// or cannot be set up; Busy when another connection's lock outlasts the busy timeout.
FingerprintCache::Loaded FingerprintCache::load()
{
    sqlite3_busy_timeout(m_database, BusyTimeoutMilliseconds);
    // Losing the last writes in a crash only costs their hashing again.
    execute(m_database, "PRAGMA synchronous = OFF");
    std::optional<int> version = schemaVersion();
    if (!version)
        return failure();
    if (*version != SchemaVersion) {
        if (!execute(m_database, "BEGIN IMMEDIATE"))
            return failure();
        // Another program may have made the schema while we waited for the lock.
        version = schemaVersion();
        Loaded made = Loaded::Yes;
        if (!version) {
            made = failure();
        } else if (*version != SchemaVersion) {
            // A new file, or one that is not ours: SQLite reads a foreign file as version 0
            // too, and then the schema cannot be made. Another revision's table is dropped
            // inside the transaction, so that other connections see the old table or the new.
            const std::string setVersion = "PRAGMA user_version = " + std::to_string(SchemaVersion);
            if ((*version != 0 && !execute(m_database, "DROP TABLE IF EXISTS file_hash")) ||
                !execute(m_database, SchemaSql) || !execute(m_database, setVersion.c_str()))
                made = failure();
        }
        if (made == Loaded::Yes && !execute(m_database, "COMMIT"))
            made = failure();
        if (made != Loaded::Yes) {
            execute(m_database, "ROLLBACK");
            return made;
        }
    }
    Statement rows(m_database, "SELECT path, size, modified_ns, inode, changed_ns, hash_low, "
                               "hash_high, hashed_ns FROM file_hash");
    if (!rows)
        return failure();
    int status = SQLITE_ROW;
    while ((status = sqlite3_step(rows.get())) == SQLITE_ROW) {
        const auto* path = reinterpret_cast<const char*>(sqlite3_column_text(rows.get(), 0));
        if (!path)
            continue;
        Entry entry;
        entry.stamp = {sqlite3_column_int64(rows.get(), 1), sqlite3_column_int64(rows.get(), 2),
                       static_cast<std::uint64_t>(sqlite3_column_int64(rows.get(), 3)),
                       sqlite3_column_int64(rows.get(), 4)};
        entry.hash = {static_cast<std::uint64_t>(sqlite3_column_int64(rows.get(), 5)),
                      static_cast<std::uint64_t>(sqlite3_column_int64(rows.get(), 6))};
        entry.hashedAtNs = sqlite3_column_int64(rows.get(), 7);
        m_entries[path] = entry;
    }
    return status == SQLITE_DONE ? Loaded::Yes : failure();
}

void FingerprintCache::closeDatabase()
{
    if (m_database)
        sqlite3_close(m_database);
    m_database = nullptr;
}

std::optional<FileHash> FingerprintCache::find(const std::string& path,
                                               const FileStamp& stamp) const
{
    const auto found = m_entries.find(path);
    if (found == m_entries.end() || found->second.stamp != stamp ||
        found->second.hashedAtNs - stamp.modifiedNs < UntrustedWindowNs)
        return std::nullopt;
    return found->second.hash;
}

void FingerprintCache::store(const std::string& path, const FileStamp& stamp,
                             const FileHash& hash, std::int64_t hashedAtNs)
{
    const Entry entry{stamp, hash, hashedAtNs};
    m_entries[path] = entry;
    m_unwritten[path] = entry;
}

void FingerprintCache::flush()
{
    if (m_unwritten.empty())
        return;
    if (!m_database) {
        m_unwritten.clear();
        return;
    }
    bool written = execute(m_database, "BEGIN IMMEDIATE");
    if (written) {
        Statement insert(m_database,
                         "INSERT OR REPLACE INTO file_hash "
                         "(path, size, modified_ns, inode, changed_ns, hash_low, hash_high, "
                         "hashed_ns) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
        written = static_cast<bool>(insert);
        for (auto entry = m_unwritten.begin(); written && entry != m_unwritten.end(); ++entry) {
            sqlite3_stmt* statement = insert.get();
            sqlite3_bind_text(statement, 1, entry->first.data(),
                              static_cast<int>(entry->first.size()), SQLITE_STATIC);
            sqlite3_bind_int64(statement, 2, entry->second.stamp.size);
            sqlite3_bind_int64(statement, 3, entry->second.stamp.modifiedNs);
            sqlite3_bind_int64(statement, 4, static_cast<sqlite3_int64>(entry->second.stamp.inode));
            sqlite3_bind_int64(statement, 5, entry->second.stamp.changedNs);
            sqlite3_bind_int64(statement, 6, static_cast<sqlite3_int64>(entry->second.hash.low));
            sqlite3_bind_int64(statement, 7, static_cast<sqlite3_int64>(entry->second.hash.high));
            sqlite3_bind_int64(statement, 8, entry->second.hashedAtNs);
            written = sqlite3_step(statement) == SQLITE_DONE;
            sqlite3_reset(statement);
        }
    }
    if (written)
        written = execute(m_database, "COMMIT");
    if (!written) {
        const int code = sqlite3_errcode(m_database) & 0xff;
        execute(m_database, "ROLLBACK");
        // Damaged since it was opened: the next cache starts afresh with an empty file.
        if (code == SQLITE_CORRUPT || code == SQLITE_NOTADB) {
            closeDatabase();
            std::error_code ignored;
            std::filesystem::remove(m_file, ignored);
        }
    }
    m_unwritten.clear();
}

} // namespace tavrolin::fingerprint
