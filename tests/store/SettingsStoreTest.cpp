// The registry behaviours every backend of the settings store must share. The table runs against
// each backend in StoreBackends below, inside a private key that each test creates and removes.

#include "store/RegistryBackend.h"
#include "store/RegistryKey.h"
#include "store/RegistryNames.h"
#include "store/RegistryTree.h"
#include "support/RegistryData.h"
#include "support/TempDirTest.h"
#include "support/Wine.h"

#ifndef _WIN32
#include "store/SqliteRegistryBackend.h"

#include <sqlite3.h>
#endif

#include <chrono>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <thread>

using tavrolin::RegistryBackend;
using tavrolin::RegistryKey;
using tavrolin::RegistryValue;
using tavrolin::ValueStatus;
using tavrolin::ValueType;
using tavrolin::testing::bytes;
using tavrolin::testing::text;

namespace {

// Holds a function rather than a ready backend because SetUp calls make for each test, so no test
// inherits another's open store. The name ends up in the test's own name, so it must be unique in
// the table and made of letters, digits or underscores.
struct BackendFactory {
    std::string name;
    std::function<std::unique_ptr<RegistryBackend>()> make;
};

// Keeps test names and failure output readable.
void PrintTo(const BackendFactory& factory, std::ostream* out)
{
    *out << factory.name;
}

// The backends under test; a further backend is one more line here.
const BackendFactory StoreBackends[] = {
    {"Default", [] { return tavrolin::openDefaultRegistry(); }},
};

// Every test uses this same path. In a store that outlives the test, keys left below it would show
// up in the next test's tree().
constexpr const char* TestRoot = "SOFTWARE\\Tavrolin-Test";

// TEST_P runs each test of this fixture once per entry of StoreBackends. Tests address keys
// relative to m_base, so they stay inside the private key.
class SettingsStoreTest : public tavrolin::testing::TempDirTest,
                          public ::testing::WithParamInterface<BackendFactory> {
protected:
    void SetUp() override
    {
        // The base fixture is set up first and torn down last, so the backend lives wholly within
        // the lifetime of the temporary directory.
        TempDirTest::SetUp();
        m_backend = GetParam().make();
        m_base = RegistryKey(*m_backend, m_backend->createKey(m_backend->rootKey(), TestRoot));
        // A fatal failure here skips the test body, but googletest still runs TearDown.
        ASSERT_TRUE(m_base);
    }

    void TearDown() override
    {
        // Let go of the key before deleting it, and before the backend that it refers to is
        // destroyed.
        m_base.reset();
        tavrolin::deleteKeyTree(*m_backend, m_backend->rootKey(), TestRoot);
        m_backend.reset();
        TempDirTest::TearDown();
    }

    RegistryBackend& backend() { return *m_backend; }
    RegistryBackend::KeyHandle base() const { return m_base.handle(); }

    // The path is relative to the test's key. On failure the returned RegistryKey tests false, so
    // callers check it instead of catching an exception.
    RegistryKey create(std::string_view path)
    {
        return RegistryKey(*m_backend, m_backend->createKey(base(), path));
    }
    RegistryKey open(std::string_view path)
    {
        return RegistryKey(*m_backend, m_backend->openKey(base(), path));
    }

    // Every key below the test's key as a path with the names as stored, in enumeration order.
    std::vector<std::string> tree()
    {
        std::vector<std::string> paths;
        collect(base(), "", paths);
        return paths;
    }

private:
    // Walks depth first and lists a parent before its children, so a key made as a\b\c gives a,
    // a\b, a\b\c. Siblings keep the order in which subkeyNames returns them.
    void collect(RegistryBackend::KeyHandle key, const std::string& prefix,
                 std::vector<std::string>& paths)
    {
        for (const std::string& name : m_backend->subkeyNames(key)) {
            // The first level gets no separator, so paths come out as "a\b" and not "\a\b", which
            // is the form the tables expect.
            const std::string path = prefix.empty() ? name : prefix + "\\" + name;
            paths.push_back(path);
            // A key that is listed but cannot be opened still appears in the result, only without
            // anything below it.
            RegistryKey child(*m_backend, m_backend->openKey(key, name));
            if (child)
                collect(child.handle(), path, paths);
        }
    }

    std::unique_ptr<RegistryBackend> m_backend;
    // Declared after m_backend so that it is destroyed first, since the key refers to the backend.
    RegistryKey m_base;
};

enum class Operation { Open, Create, Delete };

// One operation on a known set of keys. treeAfter lists every key that must exist afterwards,
// parents included, so a row that expects failure also proves that nothing was created or removed
// on the way.
struct PathCase {
    const char* what;
    std::vector<std::string> existing; // created first
    Operation operation;
    std::string path;
    bool succeeds;
    std::vector<std::string> treeAfter;
};

// The backslashes are doubled by C++: "x\\\\y" is x, two backslashes and y, and must produce the
// keys x and x\y. An existing entry needs only the deepest path, because create makes the parents:
// {"a\\b"} sets up both a and a\b.
const PathCase PathCases[] = {
    {"create makes the missing keys along the path",
     {},
     Operation::Create,
     "a\\b\\c",
     true,
     {"a", "a\\b", "a\\b\\c"}},
    {"create opens an existing key", {"a\\b"}, Operation::Create, "a\\b", true, {"a", "a\\b"}},
    {"open never creates", {}, Operation::Open, "a\\b", false, {}},
    {"open with a missing component fails", {"a"}, Operation::Open, "a\\b", false, {"a"}},
    {"create refuses a leading backslash", {}, Operation::Create, "\\a", false, {}},
    {"open refuses a leading backslash", {"a"}, Operation::Open, "\\a", false, {"a"}},
    {"open ignores trailing backslashes", {"a"}, Operation::Open, "a\\\\", true, {"a"}},
    {"create ignores trailing backslashes", {}, Operation::Create, "a\\", true, {"a"}},
    {"a run of backslashes is one separator", {}, Operation::Create, "x\\\\y", true, {"x", "x\\y"}},
    {"dot and dot-dot are ordinary names",
     {},
     Operation::Create,
     "a\\..\\.",
     true,
     {"a", "a\\..", "a\\..\\."}},
    {"slash is an ordinary character", {}, Operation::Create, "a/b", true, {"a/b"}},
    {"an empty sub-path opens the key itself", {}, Operation::Open, "", true, {}},
    {"open ignores case", {"MiXed"}, Operation::Open, "mixed", true, {"MiXed"}},
    {"create keeps the case of the existing key",
     {"MiXed"},
     Operation::Create,
     "mixed\\Sub",
     true,
     {"MiXed", "MiXed\\Sub"}},
    {"Latin-1 letters compare without case", {"Émile"}, Operation::Open, "éMILE", true, {"Émile"}},
    {"Windows-1252's letters beyond Latin-1 compare without case",
     {"ŠœŽÿ"},
     Operation::Open,
     "šŒžŸ",
     true,
     {"ŠœŽÿ"}},
    {"sharp s is not SS", {"Straße"}, Operation::Open, "STRASSE", false, {"Straße"}},
    {"delete refuses a key with subkeys", {"a\\b"}, Operation::Delete, "a", false, {"a", "a\\b"}},
    {"delete takes the last component only", {"a\\b"}, Operation::Delete, "a\\b", true, {"a"}},
    {"delete ignores case", {"MiXed"}, Operation::Delete, "MIXED", true, {}},
    {"delete of a missing key fails", {"a"}, Operation::Delete, "b", false, {"a"}},
    {"delete refuses a leading backslash", {"a"}, Operation::Delete, "\\a", false, {"a"}},
};

TEST_P(SettingsStoreTest, pathsBehaveAsInTheRegistry)
{
    // All rows work under the same key, so each must leave it empty: a leftover key would appear
    // in the next row's tree.
    for (const PathCase& row : PathCases) {
        SCOPED_TRACE(row.what);
        for (const std::string& path : row.existing)
            ASSERT_TRUE(create(path));
        bool succeeded = false;
        switch (row.operation) {
        case Operation::Open:
            // Only the outcome is kept. The temporary key object is gone before the tree is
            // compared and cleared.
            succeeded = static_cast<bool>(open(row.path));
            break;
        case Operation::Create:
            succeeded = static_cast<bool>(create(row.path));
            break;
        case Operation::Delete:
            succeeded = backend().deleteKey(base(), row.path);
            break;
        }
        // EXPECT rather than ASSERT, so that a failing row still reaches the clean-up below and
        // the remaining rows run from an empty key.
        EXPECT_EQ(succeeded, row.succeeds);
        EXPECT_EQ(tree(), row.treeAfter);
        // Clear the table's keys for the next row.
        for (const std::string& name : backend().subkeyNames(base()))
            tavrolin::deleteKeyTree(backend(), base(), name);
    }
}

// Kept apart: Wine lets key names grow beyond the limit.
TEST_P(SettingsStoreTest, namesHoldAtMost255Characters)
{
    if (tavrolin::testing::runningUnderWine())
        GTEST_SKIP() << "Wine's registry has no limit on key names";
    const std::string name255(255, 'n');
    EXPECT_TRUE(create(name255));
    EXPECT_TRUE(open(name255));
    EXPECT_FALSE(create(std::string(256, 'n')));
    // Characters count, not UTF-8 bytes.
    std::string umlauts;
    // Each ä takes two bytes in UTF-8, so this name has 255 characters in 510 bytes. A limit
    // counted in bytes would refuse it.
    for (int i = 0; i < 255; ++i)
        umlauts += "ä";
    EXPECT_TRUE(create(umlauts));
    EXPECT_FALSE(create(umlauts + "ä"));
}

TEST_P(SettingsStoreTest, subPathsHoldAtMost260Characters)
{
    // 200 + 1 + 59 = 260, so the separator counts too. Both names stay well under 255 characters,
    // which leaves the length of the whole path as the only limit being tested.
    const std::string path260 = std::string(200, 'p') + "\\" + std::string(59, 'q');
    ASSERT_EQ(path260.size(), 260u);
    EXPECT_TRUE(create(path260));
    EXPECT_TRUE(open(path260));
    // A trailing backslash is ignored when the path is resolved but still counts towards its
    // length: 261 characters, refused although the key exists.
    EXPECT_FALSE(open(path260 + "\\"));
    EXPECT_FALSE(create(std::string(200, 'p') + "\\" + std::string(60, 'r')));
}

TEST_P(SettingsStoreTest, subkeysEnumerateSortedWithoutCase)
{
    for (const char* name : {"gamma", "ALPHA2", "beta", "Alpha", "Éclair", "Zulu"})
        ASSERT_TRUE(create(name));
    // Comparing plain bytes would put ALPHA2 before Alpha, since L sorts before l, and Zulu before
    // beta. Without case, Alpha is a prefix of ALPHA2 and comes first, and É sorts after Z.
    EXPECT_EQ(backend().subkeyNames(base()),
              (std::vector<std::string>{"Alpha", "ALPHA2", "beta", "gamma", "Zulu", "Éclair"}));
}

TEST_P(SettingsStoreTest, valuesKeepTypeDataAndName)
{
    const RegistryKey key = create("values");
    ASSERT_TRUE(key);
    // The lengths are given explicitly because the data contains zeros. "ab\0cd\0" is six bytes,
    // and a backend that stopped at the first zero would lose cd. The value with the empty name is
    // the key's default value, and "Empty" checks that data of no length is still found rather
    // than reported missing.
    const std::vector<RegistryValue> written = {
        {"", ValueType::String, bytes(std::string_view("default\0", 8))},
        {"Text", ValueType::String, bytes(std::string_view("ab\0cd\0", 6))},
        {"Expand", ValueType::ExpandString, bytes(std::string_view("%WINDIR%\\x\0", 11))},
        {"Number", ValueType::Dword, {0x2a, 0, 0, 0}},
        {"Bytes", ValueType::Binary, {0x00, 0xff, 0x10}},
        {"Empty", ValueType::Binary, {}},
        {"Multi", ValueType::MultiString, bytes(std::string_view("a\0b\0\0", 5))},
        {"Nothing", ValueType::None, {1, 2}},
    };
    for (const RegistryValue& value : written)
        ASSERT_TRUE(backend().setValue(key.handle(), value)) << value.name;
    // Reading starts only after everything is written, so a value that overwrote another one would
    // be noticed.
    for (const RegistryValue& value : written) {
        SCOPED_TRACE(value.name);
        RegistryValue read;
        ASSERT_EQ(backend().queryValue(key.handle(), value.name, read), ValueStatus::Found);
        EXPECT_EQ(read.name, value.name);
        EXPECT_EQ(read.type, value.type);
        EXPECT_EQ(read.data, value.data);
    }
    RegistryValue missing;
    EXPECT_EQ(backend().queryValue(key.handle(), "Missing", missing), ValueStatus::Missing);
}

TEST_P(SettingsStoreTest, valueNamesCompareWithoutCaseAndKeepTheFirstSpelling)
{
    const RegistryKey key = create("values");
    ASSERT_TRUE(backend().setValue(key.handle(), {"Path", ValueType::String, text("a")}));
    // The name matches the existing value without case, so this replaces type and data but must
    // leave the stored spelling "Path" alone.
    ASSERT_TRUE(backend().setValue(key.handle(), {"PATH", ValueType::ExpandString, text("b")}));

    RegistryValue read;
    ASSERT_EQ(backend().queryValue(key.handle(), "pAtH", read), ValueStatus::Found);
    EXPECT_EQ(read.name, "Path");
    EXPECT_EQ(read.type, ValueType::ExpandString);
    EXPECT_EQ(read.data, text("b"));
    // One value, not two: the second write did not add PATH beside Path.
    EXPECT_EQ(backend().values(key.handle()).size(), 1u);

    EXPECT_TRUE(backend().deleteValue(key.handle(), "path"));
    // The first delete removed the value under another spelling, so nothing is left and the second
    // one reports failure.
    EXPECT_FALSE(backend().deleteValue(key.handle(), "path"));
    EXPECT_EQ(backend().queryValue(key.handle(), "Path", read), ValueStatus::Missing);
}

// Kept apart: Wine enumerates values sorted by name.
TEST_P(SettingsStoreTest, valuesEnumerateInCreationOrder)
{
    if (tavrolin::testing::runningUnderWine())
        GTEST_SKIP() << "Wine's registry enumerates values sorted by name";
    const RegistryKey key = create("values");
    for (const char* name : {"b", "a", "c"})
        ASSERT_TRUE(backend().setValue(key.handle(), {name, ValueType::String, text("1")}));
    // Replacing a value keeps its place.
    ASSERT_TRUE(backend().setValue(key.handle(), {"B", ValueType::String, text("2")}));
    std::vector<std::string> names;
    for (const RegistryValue& value : backend().values(key.handle()))
        names.push_back(value.name);
    // Had the replacement deleted the value and added it again, the list would read a, c, B. The
    // exact comparison also shows that the first spelling stays.
    EXPECT_EQ(names, (std::vector<std::string>{"b", "a", "c"}));
}

TEST_P(SettingsStoreTest, deletedKeyTakesItsValuesAlong)
{
    {
        // The inner scope ends the key object before the key is deleted.
        const RegistryKey key = create("gone");
        ASSERT_TRUE(backend().setValue(key.handle(), {"v", ValueType::String, text("x")}));
    }
    ASSERT_TRUE(backend().deleteKey(base(), "gone"));
    // The same name is created again because values left behind and still tied to it would come
    // back to light here.
    const RegistryKey again = create("gone");
    EXPECT_TRUE(backend().values(again.handle()).empty());
}

TEST_P(SettingsStoreTest, deleteKeyTreeRemovesEverythingBelow)
{
    // Three branches of different depth. Since deleteKey refuses a key that has subkeys, the tree
    // has to be removed from the deepest keys upwards.
    for (const char* path : {"t\\a\\x", "t\\b", "t\\c\\y\\z"})
        ASSERT_TRUE(create(path));
    EXPECT_TRUE(tavrolin::deleteKeyTree(backend(), base(), "t"));
    EXPECT_TRUE(tree().empty());
    // The tree is already gone, and deleting a missing one reports failure rather than success.
    EXPECT_FALSE(tavrolin::deleteKeyTree(backend(), base(), "t"));
}

// The lambda appends the backend's name instead of an index, giving names such as
// Backends/SettingsStoreTest.subkeysEnumerateSortedWithoutCase/Default.
INSTANTIATE_TEST_SUITE_P(Backends, SettingsStoreTest, ::testing::ValuesIn(StoreBackends),
                         [](const auto& info) { return info.param.name; });

// The comparison form of names, also for the letters that the registry's 8-bit functions cannot
// carry.
TEST(RegistryNames, foldMapsEachCharacterOnItsOwn)
{
    struct Case {
        const char* left;
        const char* right;
        bool equal;
    };
    // Each character maps to exactly one other, so ß never becomes SS. The pair × and ÷ lies 0x20
    // apart, just as É and é do, so a rule that shifts the whole Latin-1 range would wrongly match
    // them. ÿ has its capital outside Latin-1, and both small sigmas share one capital.
    const Case cases[] = {
        {"SOFTWARE", "software", true},
        {"Émile Zoë", "éMILE zOË", true},
        {"ÿ", "Ÿ", true},
        {"Łódź Ĳssel", "łÓDŹ ĳSSEL", true},
        {"ΣΟΦΙΑΣ Άλφα", "σοφιας άΛΦΑ", true},
        {"ς", "σ", true},
        {"Жук Ёж Ґ", "жУК ёЖ ґ", true},
        {"Straße", "STRASSE", false},
        {"ı", "I", false}, // dotless i keeps its identity
        {"µ", "Μ", false}, // micro sign is no Greek letter here
        {"×", "÷", false},
        {"\xff\xfe broken", "\xff\xfe BROKEN", true},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(std::string(row.left) + " / " + row.right);
        EXPECT_EQ(tavrolin::registryNamesEqual(row.left, row.right), row.equal);
    }
    // Broken UTF-8 passes through byte for byte.
    EXPECT_EQ(tavrolin::foldRegistryName("a\xff\xc3"
                                         "b"),
              "A\xff\xc3"
              "B");
    // Four bytes but three characters: ä is one, and the stray byte counts as one of its own.
    EXPECT_EQ(tavrolin::characterCount("aä\xff"), 3u);
}

#ifndef _WIN32

// Behaviour of the SQLite file itself.
class SqliteStoreTest : public tavrolin::testing::TempDirTest {
protected:
    // Sets an environment variable for one test and restores it afterwards.
    class EnvironmentGuard {
    public:
        // Keeps the pointer, not a copy, so the name must outlive the guard; a string literal
        // does.
        explicit EnvironmentGuard(const char* name) : m_name(name)
        {
            // The value is copied because a later setenv may invalidate the pointer from getenv.
            // An empty m_old means the variable was not set, which differs from set but empty.
            if (const char* value = std::getenv(name))
                m_old = value;
        }
        ~EnvironmentGuard()
        {
            if (m_old)
                setenv(m_name, m_old->c_str(), 1);
            else
                unsetenv(m_name);
        }

    private:
        const char* m_name;
        std::optional<std::string> m_old;
    };

    // The folders config and tavrolin are not made here, so opening the store has to create them.
    std::filesystem::path storeFile() const { return dir() / "config/tavrolin/registry.sqlite3"; }
};

TEST_F(SqliteStoreTest, fileLocationFollowsTheEnvironment)
{
    EnvironmentGuard homeGuard("HOME");
    setenv("HOME", path("home").c_str(), 1);
    // nullopt stands for an unset variable and an empty string for one that is set to nothing.
    // Both must fall back to .config below HOME, as must a relative path.
    struct Case {
        const char* what;
        std::optional<std::string> xdgConfigHome;
        std::filesystem::path expected;
    };
    const Case cases[] = {
        {"XDG_CONFIG_HOME set", path("xdg"), dir() / "xdg/tavrolin/registry.sqlite3"},
        {"XDG_CONFIG_HOME unset", std::nullopt, dir() / "home/.config/tavrolin/registry.sqlite3"},
        {"XDG_CONFIG_HOME empty", std::string(), dir() / "home/.config/tavrolin/registry.sqlite3"},
        {"XDG_CONFIG_HOME relative", std::string("relative"),
         dir() / "home/.config/tavrolin/registry.sqlite3"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.what);
        if (row.xdgConfigHome)
            setenv("XDG_CONFIG_HOME", row.xdgConfigHome->c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
        EXPECT_EQ(tavrolin::defaultRegistryFile(), row.expected);
        // Opening makes the folders and the file.
        const auto store = tavrolin::openDefaultRegistry();
        EXPECT_TRUE(std::filesystem::is_regular_file(row.expected));
        // The last three rows share one file below HOME, so the later ones find SOFTWARE already
        // there. createKey opens an existing key, so this holds for them too.
        EXPECT_TRUE(store->createKey(store->rootKey(), "SOFTWARE"));
    }
}

TEST_F(SqliteStoreTest, changesReachTheNextConnection)
{
    {
        // The writer is closed at the end of this block, so the reader can only get the data from
        // the file.
        tavrolin::SqliteRegistryBackend writer(storeFile());
        const RegistryKey key(writer, writer.createKey(writer.rootKey(), "SOFTWARE\\Kept"));
        ASSERT_TRUE(writer.setValue(key.handle(), {"v", ValueType::Dword, {7, 0, 0, 0}}));
    }
    tavrolin::SqliteRegistryBackend reader(storeFile());
    const RegistryKey key(reader, reader.openKey(reader.rootKey(), "software\\kept"));
    ASSERT_TRUE(key);
    RegistryValue value;
    ASSERT_EQ(reader.queryValue(key.handle(), "V", value), ValueStatus::Found);
    EXPECT_EQ(value.data, (std::vector<std::uint8_t>{7, 0, 0, 0}));
}

TEST_F(SqliteStoreTest, rollbackUndoesTheWholeTransaction)
{
    tavrolin::SqliteRegistryBackend store(storeFile());
    ASSERT_TRUE(store.beginTransaction());
    // Transactions nest. The commit of this inner one succeeds but makes nothing final, as the
    // outcome rests with the outer one.
    ASSERT_TRUE(store.beginTransaction());
    {
        const RegistryKey key(store, store.createKey(store.rootKey(), "SOFTWARE\\Undone"));
        ASSERT_TRUE(store.setValue(key.handle(), {"v", ValueType::String, text("x")}));
    }
    EXPECT_TRUE(store.commitTransaction()); // inner
    store.rollbackTransaction();            // outer
    // SOFTWARE was made only as a parent on the way to Undone, and it must vanish with the
    // rollback as well.
    EXPECT_FALSE(RegistryKey(store, store.openKey(store.rootKey(), "SOFTWARE")));

    // An inner rollback dooms the outer transaction and refuses further changes under it.
    ASSERT_TRUE(store.beginTransaction());
    EXPECT_TRUE(store.createKey(store.rootKey(), "A"));
    ASSERT_TRUE(store.beginTransaction());
    store.rollbackTransaction();
    EXPECT_FALSE(store.createKey(store.rootKey(), "B"));
    // This ends the outer transaction, but as a failure: A, created before the inner rollback, is
    // undone too.
    EXPECT_FALSE(store.commitTransaction());
    EXPECT_TRUE(store.subkeyNames(store.rootKey()).empty());

    // Afterwards the store works as before.
    EXPECT_TRUE(store.createKey(store.rootKey(), "C"));
    EXPECT_EQ(store.subkeyNames(store.rootKey()), std::vector<std::string>{"C"});
}

TEST_F(SqliteStoreTest, secondCopyWaitsForTheFirstInsteadOfFailing)
{
    // Two connections to one file stand in for two running copies of the program.
    tavrolin::SqliteRegistryBackend first(storeFile());
    tavrolin::SqliteRegistryBackend second(storeFile());
    ASSERT_TRUE(first.beginTransaction());
    ASSERT_TRUE(first.createKey(first.rootKey(), "First"));
    // From here until the join, only this thread uses first and the main thread uses only second.
    std::thread finisher([&first] {
        // Long enough for the other connection to run into the open transaction. Its own waiting
        // time must be longer than this for the test to pass.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        first.commitTransaction();
    });
    // Blocks until the first copy commits, then goes through.
    const bool created = static_cast<bool>(second.createKey(second.rootKey(), "Second"));
    // Join before checking anything: leaving the test with the thread still joinable would
    // terminate the program, and first must outlive the thread.
    finisher.join();
    EXPECT_TRUE(created);
    EXPECT_EQ(second.subkeyNames(second.rootKey()), (std::vector<std::string>{"First", "Second"}));
}

TEST_F(SqliteStoreTest, handleOfADeletedKeyFails)
{
    tavrolin::SqliteRegistryBackend store(storeFile());
    const RegistryKey key(store, store.createKey(store.rootKey(), "Gone"));
    // The key is deleted by name while the handle to it is still open.
    ASSERT_TRUE(store.deleteKey(store.rootKey(), "Gone"));
    EXPECT_FALSE(store.setValue(key.handle(), {"v", ValueType::String, text("x")}));
    EXPECT_FALSE(store.createKey(key.handle(), "child"));
    // An empty sub-path normally opens the key itself, so this shows that the handle no longer
    // leads to any key.
    EXPECT_FALSE(store.openKey(key.handle(), ""));
    // A new key of the same name is another key.
    ASSERT_TRUE(store.createKey(store.rootKey(), "Gone"));
    // The handle stands for the deleted key, not for its name. If the new key took over the old
    // one's identity, this write would land in it.
    EXPECT_FALSE(store.setValue(key.handle(), {"v", ValueType::String, text("x")}));
}

TEST_F(SqliteStoreTest, rootHoldsKeysOnly)
{
    tavrolin::SqliteRegistryBackend store(storeFile());
    EXPECT_FALSE(store.setValue(store.rootKey(), {"v", ValueType::String, text("x")}));
    // An empty path would mean the root itself, which must not be deletable.
    EXPECT_FALSE(store.deleteKey(store.rootKey(), ""));
}

TEST_F(SqliteStoreTest, unusableFileMakesEveryKeyMissing)
{
    // Something that is not our store where the file should be: left as it is.
    struct Case {
        const char* what;
        // Receives the path of the store file, whose parent folder already exists.
        std::function<bool(const std::filesystem::path&)> prepare; // false: cannot set up here
    };
    const Case cases[] = {
        {"a folder", [](const auto& file) { return std::filesystem::create_directories(file); }},
        {"a text file",
         [](const auto& file) {
             // The temporary stream closes at the end of this statement, so the text is on disk
             // before the store opens the file.
             std::ofstream(file) << "not a database at all, but long enough to look like one";
             return true;
         }},
        {"another program's database",
         [](const auto& file) {
             // This is a valid SQLite file, so opening it as a database is not enough to recognise
             // a store of ours.
             sqlite3* db = nullptr;
             sqlite3_open(file.string().c_str(), &db);
             const bool made =
                 sqlite3_exec(db, "CREATE TABLE other (x)", nullptr, nullptr, nullptr) == SQLITE_OK;
             sqlite3_close(db);
             return made;
         }},
        {"a read-only store",
         [](const auto& file) {
             {
                 // Creates a proper store and closes it again before the permissions are taken
                 // away, so that only the missing write access makes it unusable.
                 tavrolin::SqliteRegistryBackend made(file);
             }
             std::filesystem::permissions(file, std::filesystem::perms::owner_read |
                                                    std::filesystem::perms::group_read);
             // Whoever may write anyway (root) cannot test this.
             return !std::ofstream(file, std::ios::app);
         }},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.what);
        // Each row gets a folder of its own, so what one row prepares cannot affect another.
        const auto file = dir() / row.what / "registry.sqlite3";
        std::filesystem::create_directories(file.parent_path());
        if (!row.prepare(file))
            continue;
        // Taken after the preparation, so that any later change of the time must come from the
        // store.
        const auto before = std::filesystem::last_write_time(file);
        // The constructor does not throw for an unusable file. The failure shows in isAvailable
        // and in every call below, which report missing keys or an empty list.
        tavrolin::SqliteRegistryBackend store(file);
        EXPECT_FALSE(store.isAvailable());
        EXPECT_FALSE(store.openKey(store.rootKey(), ""));
        EXPECT_FALSE(store.createKey(store.rootKey(), "SOFTWARE"));
        EXPECT_FALSE(store.beginTransaction());
        EXPECT_TRUE(store.subkeyNames(store.rootKey()).empty());
        EXPECT_EQ(std::filesystem::last_write_time(file), before);
    }
}

#endif

} // namespace
