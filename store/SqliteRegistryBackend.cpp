/*
 * Keeps a registry-like tree of keys and values in one SQLite file. Callers hold numeric handles,
 * which are mapped to row ids in memory; a path is split into names and walked from the handle's
 * key one folded name at a time. Each modifying call runs in a transaction that may nest in one
 * the caller began: a depth counter lets the outermost level alone commit, and a shared flag marks
 * the whole as undone once any level rolls back. Prepared statements are cached by their SQL text
 * and lent out for one use. SQLite errors travel inside as SqliteFailure and leave the public
 * functions as false, nullopt, an empty list or Unreadable.
 */
#include "store/SqliteRegistryBackend.h"

#include "store/RegistryNames.h"

#include <cstdlib>
#include <sqlite3.h>
#include <system_error>

namespace tavrolin {

namespace {

// The schema's revision, kept in user_version.
constexpr int SchemaVersion = 1;
// Long enough for another running copy to finish its change, short enough to give up on a hung
// one.
constexpr int BusyTimeoutMilliseconds = 5000;
// Other handles count up from 2, so 0, which SettingsAccessor takes to mean that no key is open,
// does not stand for a key here.
constexpr RegistryBackend::KeyHandle RootHandle = 1;
// Must match the row that SchemaSql inserts, the one key without a parent.
constexpr std::int64_t RootKeyId = 1;

// A failed SQLite call; caught at the edge of each backend function.
struct SqliteFailure {
    int code;
};

// The column name keeps the spelling first written, while folded_name serves lookups and the
// UNIQUE rules, so "Pfad" and "PFAD" cannot both exist below one key. AUTOINCREMENT does not give
// the id of a deleted row to a later one, so an old handle does not come to mean a new key. The
// order of value ids is also the order in which values() lists them.
const char* const SchemaSql = R"sql(
CREATE TABLE registry_key (
    id          INTEGER PRIMARY KEY AUTOINCREMENT,
    parent_id   INTEGER REFERENCES registry_key (id),
    name        TEXT NOT NULL,
    folded_name TEXT NOT NULL,
    UNIQUE (parent_id, folded_name)
);
CREATE TABLE registry_value (
    id          INTEGER PRIMARY KEY AUTOINCREMENT,
    key_id      INTEGER NOT NULL REFERENCES registry_key (id),
    name        TEXT NOT NULL,
    folded_name TEXT NOT NULL,
    type        INTEGER NOT NULL,
    data        BLOB NOT NULL,
    UNIQUE (key_id, folded_name)
);
INSERT INTO registry_key (id, parent_id, name, folded_name) VALUES (1, NULL, '', '');
)sql";

} // namespace

// A cached prepared statement for one use: bound, stepped, and reset when it goes.
class SqliteRegistryBackend::Statement {
public:
    // Borrows the statement from the cache; the backend's destructor finalizes it. Two Statements
    // for the same SQL text must not be alive together, as they would share one cursor and one set
    // of bindings.
    explicit Statement(sqlite3_stmt* statement) : m_statement(statement) {}
    ~Statement()
    {
        // Ends the run even when it stopped at its first row, as in keyIsAlive; otherwise the read
        // would stay open and the next user could not bind new parameters.
        sqlite3_reset(m_statement);
        sqlite3_clear_bindings(m_statement);
    }
    // A copy would reset the shared statement a second time. Returning one by value from
    // statement() still works, because the object is built directly in the caller.
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& bind(int index, std::int64_t number)
    {
        check(sqlite3_bind_int64(m_statement, index, number));
        return *this;
    }
    Statement& bind(int index, std::string_view text)
    {
        // The length is passed, so the text needs no closing zero. SQLITE_TRANSIENT makes SQLite
        // copy the bytes at once, which lets callers bind temporaries such as the result of
        // foldRegistryName and step later.
        check(sqlite3_bind_text(m_statement, index, text.data(), static_cast<int>(text.size()),
                                SQLITE_TRANSIENT));
        return *this;
    }
    Statement& bindBlob(int index, const std::vector<std::uint8_t>& bytes)
    {
        // A null pointer would bind NULL; the column wants an empty blob.
        static const std::uint8_t none = 0;
        check(sqlite3_bind_blob(m_statement, index, bytes.empty() ? &none : bytes.data(),
                                static_cast<int>(bytes.size()), SQLITE_TRANSIENT));
        return *this;
    }

    // True while a row is there.
    bool step()
    {
        const int result = sqlite3_step(m_statement);
        if (result == SQLITE_ROW)
            return true;
        if (result == SQLITE_DONE)
            return false;
        // Anything but a row or the end is a failure, including a lock held past the busy timeout.
        throw SqliteFailure{result};
    }
    void run()
    {
        while (step()) {
        }
    }

    // Columns count from 0, while bind parameters count from 1. The column readers need a
    // preceding step() that returned true.
    std::int64_t integer(int column) const { return sqlite3_column_int64(m_statement, column); }
    std::string text(int column) const
    {
        // The text must be fetched before its size: fetching may convert the column to UTF-8, and
        // sqlite3_column_bytes then counts the converted bytes.
        const auto* bytes = sqlite3_column_text(m_statement, column);
        return bytes ? std::string(
                           reinterpret_cast<const char*>(bytes),
                           static_cast<std::size_t>(sqlite3_column_bytes(m_statement, column)))
                     : std::string();
    }
    std::vector<std::uint8_t> blob(int column) const
    {
        const auto* bytes =
            static_cast<const std::uint8_t*>(sqlite3_column_blob(m_statement, column));
        const auto size = static_cast<std::size_t>(sqlite3_column_bytes(m_statement, column));
        // SQLite returns a null pointer for a blob of length zero, which becomes an empty vector
        // here.
        return bytes ? std::vector<std::uint8_t>(bytes, bytes + size) : std::vector<std::uint8_t>();
    }

private:
    void check(int result) const
    {
        if (result != SQLITE_OK)
            throw SqliteFailure{result};
    }

    sqlite3_stmt* m_statement;
};

SqliteRegistryBackend::SqliteRegistryBackend(const std::filesystem::path& file)
    : m_nextHandle(RootHandle + 1)
{
    // A store that cannot be opened is not reported by an exception: m_db ends as null, and
    // execute() then returns false.
    if (!openStore(file) && m_db) {
        sqlite3_close(m_db);
        m_db = nullptr;
    }
}

SqliteRegistryBackend::~SqliteRegistryBackend()
{
    // The order matters: an open transaction is undone first, then the cached statements are
    // finalized, since sqlite3_close refuses a connection that still has statements.
    if (m_transactionDepth > 0)
        execute("ROLLBACK");
    for (const auto& [sql, prepared] : m_statements)
        sqlite3_finalize(prepared);
    sqlite3_close(m_db);
}

bool SqliteRegistryBackend::openStore(const std::filesystem::path& file)
{
    if (file.empty())
        return false;
    std::error_code ignored;
    // A failure here is ignored because opening the file below then fails as well; a folder that
    // exists already is no error.
    std::filesystem::create_directories(file.parent_path(), ignored);
    // With NOMUTEX SQLite does not serialize calls on the connection, so one backend must not be
    // used by two threads at the same time.
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(file.string().c_str(), &m_db, flags, nullptr) != SQLITE_OK)
        return false;
    // A file we may not write opens read-only; it counts as no access at all.
    if (sqlite3_db_readonly(m_db, "main") != 0)
        return false;
    // Set before prepareSchema, whose BEGIN IMMEDIATE may have to wait for another copy.
    sqlite3_busy_timeout(m_db, BusyTimeoutMilliseconds);
    return prepareSchema();
}

bool SqliteRegistryBackend::prepareSchema()
{
    const auto readVersion = [this]() -> std::optional<std::int64_t> {
        try {
            Statement version = statement("PRAGMA user_version");
            return version.step() ? version.integer(0) : 0;
        } catch (const SqliteFailure&) {
            return std::nullopt; // not a database, or locked past the timeout
        }
    };
    // SQLite reports 0 for a file whose version was never set. This first read happens outside a
    // write transaction, so opening a finished store needs no write lock.
    auto version = readVersion();
    if (version && *version == 0) {
        // A new file: make the schema once, also when another copy does the same meanwhile.
        if (!execute("BEGIN IMMEDIATE"))
            return false;
        bool ready = false;
        try {
            // Read again under the write lock: another copy may have made the schema since the
            // first read. Then the version is no longer 0 and the empty transaction is simply
            // committed.
            version = readVersion();
            if (version && *version == 0) {
                // A database with tables but no version is somebody else's: leave it alone.
                Statement tables = statement("SELECT count(*) FROM sqlite_master");
                const bool foreign = tables.step() && tables.integer(0) > 0;
                ready = !foreign && execute(SchemaSql) &&
                        execute("PRAGMA application_id = 1413568082") && // "TAVR"
                        execute("PRAGMA user_version = 1");
                if (ready)
                    version = SchemaVersion;
            } else {
                ready = version.has_value();
            }
        } catch (const SqliteFailure&) {
            ready = false;
        }
        if (!ready || !execute("COMMIT")) {
            execute("ROLLBACK");
            return false;
        }
    }
    // A newer schema than ours is not touched.
    return version && *version == SchemaVersion;
}

bool SqliteRegistryBackend::execute(const char* sql)
{
    return m_db && sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// Prepares each SQL text at its first use and finds it in the cache afterwards; a text that fails
// to prepare is not stored.
SqliteRegistryBackend::Statement SqliteRegistryBackend::statement(std::string_view sql)
{
    auto found = m_statements.find(sql);
    if (found == m_statements.end()) {
        sqlite3_stmt* prepared = nullptr;
        const int result = sqlite3_prepare_v3(m_db, sql.data(), static_cast<int>(sql.size()),
                                              SQLITE_PREPARE_PERSISTENT, &prepared, nullptr);
        if (result != SQLITE_OK)
            throw SqliteFailure{result};
        found = m_statements.emplace(sql, prepared).first;
    }
    return Statement(found->second);
}

// Runs work in a transaction of its own or nested in the caller's. When work returns false the
// transaction is still committed, so work must decide to refuse before its first write; to undo
// writes it has to throw SqliteFailure.
template <typename Work> bool SqliteRegistryBackend::change(Work&& work)
{
    if (!isAvailable() || !beginTransaction())
        return false;
    bool done = false;
    try {
        done = work();
    } catch (const SqliteFailure&) {
        rollbackTransaction();
        return false;
    }
    // The commit comes first in the expression so that the depth is lowered even when work
    // refused.
    return commitTransaction() && done;
}

bool SqliteRegistryBackend::beginTransaction()
{
    if (!isAvailable())
        return false;
    // A non-zero autocommit means that SQLite has no transaction open, although the depth says
    // there should be one. A refused begin does not raise the depth, so the caller must not match
    // it with a commit or rollback.
    if (m_transactionDepth > 0 && (m_transactionFailed || sqlite3_get_autocommit(m_db))) {
        // The enclosing transaction is undone already (by us or by SQLite after an I/O
        // failure); nothing more may be changed under it.
        m_transactionFailed = true;
        return false;
    }
    if (m_transactionDepth == 0) {
        // IMMEDIATE takes the write lock at once, so a second copy waits at the start instead
        // of failing halfway.
        if (!execute("BEGIN IMMEDIATE"))
            return false;
        m_transactionFailed = false;
    }
    // For example, SettingsAccessor::deleteKey begins at depth 1, each key deleted below it goes
    // to 2 and back to 1, and the last commit reaches 0 and writes to the file.
    ++m_transactionDepth;
    return true;
}

bool SqliteRegistryBackend::commitTransaction()
{
    if (m_transactionDepth == 0)
        return false;
    // A nested commit makes nothing last; it tells whether the enclosing transaction is still
    // alive.
    if (--m_transactionDepth > 0)
        return !m_transactionFailed;
    if (m_transactionFailed)
        return false; // undone already
    if (sqlite3_get_autocommit(m_db))
        return false; // SQLite gave the transaction up after a failure
    // A failed COMMIT can leave the transaction open, and the next BEGIN would then fail, hence
    // the ROLLBACK.
    if (!execute("COMMIT")) {
        execute("ROLLBACK");
        return false;
    }
    return true;
}

// A rollback at any depth undoes everything since the outermost begin. At depth 2 it runs
// ROLLBACK, sets the flag and goes to depth 1; from then on further begins are refused and the
// outer commit returns false. The flag is cleared by the next outermost begin.
void SqliteRegistryBackend::rollbackTransaction()
{
    if (m_transactionDepth == 0)
        return;
    if (!m_transactionFailed) {
        // Undo at once, so that the rest of an enclosing transaction sees the old state.
        execute("ROLLBACK");
        m_transactionFailed = true;
    }
    --m_transactionDepth;
}

RegistryBackend::KeyHandle SqliteRegistryBackend::rootKey() const
{
    return RootHandle;
}

std::optional<SqliteRegistryBackend::KeyId> SqliteRegistryBackend::keyIdOf(KeyHandle handle)
{
    if (handle == RootHandle)
        return RootKeyId;
    // The root is not in the map; a closed or unknown handle gives nullopt.
    const auto found = m_handles.find(handle);
    if (found == m_handles.end())
        return std::nullopt;
    return found->second;
}

// A handle can outlive its key, which may be deleted through another handle or by another process,
// so the row is looked up afresh.
bool SqliteRegistryBackend::keyIsAlive(KeyId id)
{
    Statement query = statement("SELECT 1 FROM registry_key WHERE id = ?1");
    return query.bind(1, id).step();
}

std::optional<SqliteRegistryBackend::KeyId> SqliteRegistryBackend::findSubkey(KeyId parent,
                                                                              std::string_view name)
{
    Statement query =
        statement("SELECT id FROM registry_key WHERE parent_id = ?1 AND folded_name = ?2");
    query.bind(1, parent).bind(2, foldRegistryName(name));
    if (!query.step())
        return std::nullopt;
    return query.integer(0);
}

// From the root, "SOFTWARE\Varnek\Campaign" takes three lookups, each starting at the id the last
// one found. An empty path has no names and yields the parent itself.
std::optional<SqliteRegistryBackend::KeyId> SqliteRegistryBackend::resolve(KeyHandle parent,
                                                                           std::string_view subPath)
{
    const auto names = splitKeyPath(subPath);
    auto id = keyIdOf(parent);
    if (!names || !id || !keyIsAlive(*id))
        return std::nullopt;
    for (const auto& name : *names) {
        id = findSubkey(*id, name);
        if (!id)
            return std::nullopt;
    }
    return id;
}

RegistryBackend::KeyHandle SqliteRegistryBackend::newHandle(KeyId id)
{
    // Opening the same key twice gives two handles, each closed on its own.
    const KeyHandle handle = m_nextHandle++;
    m_handles.emplace(handle, id);
    return handle;
}

std::optional<RegistryBackend::KeyHandle> SqliteRegistryBackend::openKey(KeyHandle parent,
                                                                         std::string_view subPath)
{
    if (!isAvailable())
        return std::nullopt;
    try {
        if (const auto id = resolve(parent, subPath))
            return newHandle(*id);
    } catch (const SqliteFailure&) {
    }
    return std::nullopt;
}

std::optional<RegistryBackend::KeyHandle> SqliteRegistryBackend::createKey(KeyHandle parent,
                                                                           std::string_view subPath)
{
    std::optional<KeyId> created;
    // All missing keys of the path are made in one change, so a failure halfway leaves none of
    // them behind.
    const bool done = change([&] {
        const auto names = splitKeyPath(subPath);
        auto id = keyIdOf(parent);
        if (!names || !id || !keyIsAlive(*id))
            return false;
        for (const auto& name : *names) {
            // A key that exists keeps its stored spelling, even when the path spells it in another
            // case.
            if (const auto existing = findSubkey(*id, name)) {
                id = existing;
                continue;
            }
            Statement insert = statement(
                "INSERT INTO registry_key (parent_id, name, folded_name) VALUES (?1, ?2, ?3)");
            insert.bind(1, *id).bind(2, name).bind(3, foldRegistryName(name)).run();
            // The new key becomes the parent for the next name of the path.
            id = sqlite3_last_insert_rowid(m_db);
        }
        created = id;
        return true;
    });
    // The handle is made after the change has succeeded, so a failed creation leaves no entry in
    // the map.
    if (!done || !created)
        return std::nullopt;
    return newHandle(*created);
}

void SqliteRegistryBackend::closeKey(KeyHandle key)
{
    // Erasing an unknown handle or the root's does nothing; the stored key is not touched.
    m_handles.erase(key);
}

// A closed handle or a deleted key counts as Missing; Unreadable stands for an SQLite failure. The
// caller's value is filled in only when the result is Found.
ValueStatus SqliteRegistryBackend::queryValue(KeyHandle key, std::string_view name,
                                              RegistryValue& value)
{
    const auto id = keyIdOf(key);
    if (!isAvailable() || !id)
        return ValueStatus::Missing;
    try {
        Statement query = statement("SELECT name, type, data FROM registry_value "
                                    "WHERE key_id = ?1 AND folded_name = ?2");
        query.bind(1, *id).bind(2, foldRegistryName(upToFirstZero(name)));
        if (!query.step())
            return ValueStatus::Missing;
        value.name = query.text(0);
        value.type = static_cast<ValueType>(query.integer(1));
        value.data = query.blob(2);
        return ValueStatus::Found;
    } catch (const SqliteFailure&) {
        return ValueStatus::Unreadable;
    }
}

bool SqliteRegistryBackend::setValue(KeyHandle key, const RegistryValue& value)
{
    return change([&] {
        const auto id = keyIdOf(key);
        const std::string_view name = upToFirstZero(value.name);
        // The root holds keys only, like HKEY_LOCAL_MACHINE.
        if (!id || *id == RootKeyId || !keyIsAlive(*id) ||
            characterCount(name) > MaxValueNameLength)
            return false;
        const std::string folded = foldRegistryName(name);
        // An existing value keeps its name and its place among the values.
        Statement update = statement("UPDATE registry_value SET type = ?1, data = ?2 "
                                     "WHERE key_id = ?3 AND folded_name = ?4");
        update.bind(1, static_cast<std::int64_t>(value.type))
            .bindBlob(2, value.data)
            .bind(3, *id)
            .bind(4, folded)
            .run();
        // SQLite counts the rows an UPDATE matched, even when the data stays the same, so 0 means
        // that the value does not exist yet. The surrounding write transaction keeps another
        // process from inserting it in between.
        if (sqlite3_changes(m_db) == 0) {
            Statement insert = statement("INSERT INTO registry_value "
                                         "(key_id, name, folded_name, type, data) "
                                         "VALUES (?1, ?2, ?3, ?4, ?5)");
            insert.bind(1, *id)
                .bind(2, name)
                .bind(3, folded)
                .bind(4, static_cast<std::int64_t>(value.type))
                .bindBlob(5, value.data)
                .run();
        }
        return true;
    });
}

bool SqliteRegistryBackend::deleteValue(KeyHandle key, std::string_view name)
{
    return change([&] {
        const auto id = keyIdOf(key);
        if (!id)
            return false;
        Statement erase =
            statement("DELETE FROM registry_value WHERE key_id = ?1 AND folded_name = ?2");
        erase.bind(1, *id).bind(2, foldRegistryName(upToFirstZero(name))).run();
        // A deleted key has no value rows left, so the count is 0 and the result false, as for a
        // missing value.
        return sqlite3_changes(m_db) > 0;
    });
}

bool SqliteRegistryBackend::deleteKey(KeyHandle parent, std::string_view subPath)
{
    return change([&] {
        const auto id = resolve(parent, subPath);
        // An empty path below the root resolves to the root, which must remain as the start of
        // every path.
        if (!id || *id == RootKeyId)
            return false;
        // Refusing a key with subkeys keeps their parent_id valid; deleteKeyTree removes them
        // first.
        Statement children = statement("SELECT 1 FROM registry_key WHERE parent_id = ?1");
        if (children.bind(1, *id).step())
            return false;
        // Values go before the key they refer to. Handles still open on the key stay in the map,
        // and keyIsAlive turns them down later.
        statement("DELETE FROM registry_value WHERE key_id = ?1").bind(1, *id).run();
        statement("DELETE FROM registry_key WHERE id = ?1").bind(1, *id).run();
        return true;
    });
}

// Gives the names in their stored spelling. The list is complete before it is returned, so a
// caller such as deleteKeyTree can delete keys while walking through it.
std::vector<std::string> SqliteRegistryBackend::subkeyNames(KeyHandle key)
{
    std::vector<std::string> names;
    const auto id = keyIdOf(key);
    if (!isAvailable() || !id)
        return names;
    try {
        Statement query =
            statement("SELECT name FROM registry_key WHERE parent_id = ?1 ORDER BY folded_name");
        query.bind(1, *id);
        while (query.step())
            names.push_back(query.text(0));
    } catch (const SqliteFailure&) {
        // A list cut short is dropped, so that a part is not taken for the whole.
        names.clear();
    }
    return names;
}

std::vector<RegistryValue> SqliteRegistryBackend::values(KeyHandle key)
{
    std::vector<RegistryValue> found;
    const auto id = keyIdOf(key);
    if (!isAvailable() || !id)
        return found;
    try {
        // Ids rise with insertion and setValue updates rows in place, so values come in the order
        // in which they were first written.
        Statement query =
            statement("SELECT name, type, data FROM registry_value WHERE key_id = ?1 ORDER BY id");
        query.bind(1, *id);
        while (query.step())
            found.push_back(
                {query.text(0), static_cast<ValueType>(query.integer(1)), query.blob(2)});
    } catch (const SqliteFailure&) {
        found.clear();
    }
    return found;
}

// With HOME at /home/user and no XDG_CONFIG_HOME, the result is
// /home/user/.config/tavrolin/registry.sqlite3. A relative XDG_CONFIG_HOME is ignored. Without a
// usable HOME the path is empty, which openStore refuses.
std::filesystem::path defaultRegistryFile()
{
    std::filesystem::path configHome;
    const char* xdgConfigHome = std::getenv("XDG_CONFIG_HOME");
    if (xdgConfigHome && *xdgConfigHome && std::filesystem::path(xdgConfigHome).is_absolute()) {
        configHome = xdgConfigHome;
    } else {
        const char* home = std::getenv("HOME");
        if (!home || !*home)
            return {};
        configHome = std::filesystem::path(home) / ".config";
    }
    return configHome / "tavrolin" / "registry.sqlite3";
}

// Returns a backend even when its file could not be opened; its functions then report failure or
// find nothing.
std::unique_ptr<RegistryBackend> openDefaultRegistry()
{
    return std::make_unique<SqliteRegistryBackend>(defaultRegistryFile());
}

} // namespace tavrolin
