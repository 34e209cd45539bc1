/*
 * Checks how SettingsAccessor opens, reads, writes, moves and deletes keys in a real registry
 * store. Tests reach the store through one wrapping backend held by the fixture; it forwards
 * calls, notes key deletions and can be told to fail a chosen key or value. Test data goes in
 * either through an accessor or, for types other than strings, straight through the backend, and
 * results are read back by short-lived accessors that share that backend. Refusals are switched on
 * after the test data is written, because the helpers pass through the same wrapper. Two tests
 * build an accessor without a backend, which then opens the default store itself.
 */
#include "store/SettingsAccessor.h"

#include "base/Errors.h"
#include "catalogue/NodeKey.h"
#include "store/RegistryKey.h"
#include "store/SettingsKeys.h"
#include "support/RegistryData.h"
#include "support/TempDirTest.h"

#include <fstream>
#include <gtest/gtest.h>

using tavrolin::RegistryBackend;
using tavrolin::RegistryKey;
using tavrolin::RegistryValue;
using tavrolin::SettingsAccessor;
using tavrolin::ValueStatus;
using tavrolin::ValueType;
using tavrolin::testing::bytes;
using tavrolin::testing::text;
namespace settings = tavrolin::settings;

namespace {

// Passes every call on to the store, records key deletions, and refuses chosen calls.
class ObservedBackend : public RegistryBackend {
public:
    explicit ObservedBackend(std::unique_ptr<RegistryBackend> store) : m_store(std::move(store)) {}

    // Sub-paths exactly as the caller passed them, in call order. A deletion is noted before it is
    // forwarded, so one that fails in the store is listed too.
    std::vector<std::string> deletedKeys;
    // An unset optional compares unequal to every name, so nothing is refused until a test assigns
    // one. The match is exact and case-sensitive, unlike the store's own lookup of names.
    std::optional<std::string> refusedKeyPath;      // createKey of this sub-path fails
    std::optional<std::string> refusedValueName;    // setValue of this name fails
    std::optional<std::string> unreadableValueName; // queryValue of this name reports Unreadable

    KeyHandle rootKey() const override { return m_store->rootKey(); }
    std::optional<KeyHandle> openKey(KeyHandle parent, std::string_view subPath) override
    {
        return m_store->openKey(parent, subPath);
    }
    std::optional<KeyHandle> createKey(KeyHandle parent, std::string_view subPath) override
    {
        if (subPath == refusedKeyPath)
            return std::nullopt;
        return m_store->createKey(parent, subPath);
    }
    void closeKey(KeyHandle key) override { m_store->closeKey(key); }
    ValueStatus queryValue(KeyHandle key, std::string_view name, RegistryValue& value) override
    {
        // The store is not asked, and the caller's value object stays untouched.
        if (name == unreadableValueName)
            return ValueStatus::Unreadable;
        return m_store->queryValue(key, name, value);
    }
    bool setValue(KeyHandle key, const RegistryValue& value) override
    {
        // The name is compared first, so a refused value never reaches the store and whatever was
        // stored under that name stays.
        return value.name != refusedValueName && m_store->setValue(key, value);
    }
    bool deleteValue(KeyHandle key, std::string_view name) override
    {
        return m_store->deleteValue(key, name);
    }
    bool deleteKey(KeyHandle parent, std::string_view subPath) override
    {
        deletedKeys.emplace_back(subPath);
        return m_store->deleteKey(parent, subPath);
    }
    std::vector<std::string> subkeyNames(KeyHandle key) override
    {
        return m_store->subkeyNames(key);
    }
    std::vector<RegistryValue> values(KeyHandle key) override { return m_store->values(key); }
    bool beginTransaction() override { return m_store->beginTransaction(); }
    bool commitTransaction() override { return m_store->commitTransaction(); }
    void rollbackTransaction() override { m_store->rollbackTransaction(); }

private:
    std::unique_ptr<RegistryBackend> m_store;
};

// Gives each test a wrapped store inside the base fixture's lifetime: the base is set up before
// the store opens and torn down after it closes. The helpers take paths from the root, since each
// starts with a new accessor or from rootKey().
class SettingsAccessorTest : public tavrolin::testing::TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        m_backend = std::make_unique<ObservedBackend>(tavrolin::openDefaultRegistry());
    }
    void TearDown() override
    {
        // The store may be the machine's registry: leave nothing behind.
        {
            // The inner block ends the accessor's life before the backend it works on is
            // destroyed. Deleting a key that a test never made is no error, so both calls can run
            // after every test.
            SettingsAccessor cleaner(*m_backend);
            cleaner.deleteKey("SOFTWARE\\Varnek");
            cleaner.deleteKey("SOFTWARE\\Tavrolin-Test");
        }
        m_backend.reset();
        TempDirTest::TearDown();
    }

    ObservedBackend& backend() { return *m_backend; }

    // Writes a value of any type with the backend directly.
    void putValue(std::string_view keyPath, const RegistryValue& value)
    {
        // The handle is optional: a failed createKey leaves the RegistryKey false. A failing
        // ASSERT here leaves only this helper; the test that called it runs on.
        const RegistryKey key(*m_backend, m_backend->createKey(m_backend->rootKey(), keyPath));
        ASSERT_TRUE(key);
        ASSERT_TRUE(m_backend->setValue(key.handle(), value));
    }
    std::optional<RegistryValue> getValue(std::string_view keyPath, std::string_view name)
    {
        const RegistryKey key(*m_backend, m_backend->openKey(m_backend->rootKey(), keyPath));
        RegistryValue value;
        // A missing key, a missing value and an unreadable one all end as nullopt, so a test using
        // this cannot tell them apart.
        if (!key || m_backend->queryValue(key.handle(), name, value) != ValueStatus::Found)
            return std::nullopt;
        return value;
    }
    // Writes one string value through a fresh accessor, as the program's handlers do.
    void writePath(const std::string& keyPath, const std::string& text)
    {
        SettingsAccessor accessor(*m_backend);
        // The result can be ignored: if no key was opened, the writeString below throws.
        accessor.openKey(keyPath, true);
        accessor.writeString(settings::NodePathValue, text);
    }
    std::string readPath(const std::string& keyPath)
    {
        SettingsAccessor accessor(*m_backend);
        // A missing key leaves the accessor without a current key, and readString then gives "".
        // An empty result therefore does not prove that the key exists; tests pair this with
        // exists().
        accessor.openKey(keyPath, false);
        return accessor.readString(settings::NodePathValue);
    }
    bool exists(const std::string& keyPath)
    {
        return SettingsAccessor(*m_backend).keyExists(keyPath);
    }

    static std::string nodePath(const std::string& nodeKey)
    {
        return std::string(settings::NodeKeysRoot) + "\\" + nodeKey;
    }

private:
    std::unique_ptr<ObservedBackend> m_backend;
};

// Fails with exactly the given message.
template <typename Action> void expectError(Action&& action, const std::string& message)
{
    // An exception of another type is not caught here and fails the test through the framework.
    // ADD_FAILURE records the missing error without ending the test.
    try {
        action();
        ADD_FAILURE() << "no error; expected: " << message;
    } catch (const tavrolin::Error& error) {
        EXPECT_EQ(std::string(error.what()), message);
    }
}

TEST_F(SettingsAccessorTest, writeThenReadWithFreshAccessors)
{
    writePath(settings::GameFolderKey, "/games/s2");
    // Built without a backend, so it opens the default store on its own. Finding the value shows
    // that the write is visible outside the fixture's backend while that one is still open.
    SettingsAccessor accessor;
    ASSERT_TRUE(accessor.openKey(settings::GameFolderKey, false));
    EXPECT_EQ(accessor.readString(settings::NodePathValue), "/games/s2");
}

TEST_F(SettingsAccessorTest, openTakesPathsBelowTheCurrentKeyAndReplacesIt)
{
    SettingsAccessor accessor(backend());
    ASSERT_TRUE(accessor.openKey(settings::NodeKeysRoot, true));
    ASSERT_TRUE(accessor.openKey("Alpha112", true)); // below the Verzeichnis key
    accessor.writeString("Path", "C:\\Kampagnen\\Alpha");
    EXPECT_TRUE(accessor.keyExists(""));                      // the current key itself
    // The path is resolved below Alpha112 by now, where no such key exists, although the same path
    // from the root does.
    EXPECT_FALSE(accessor.keyExists(settings::NodeKeysRoot)); // not from the root now

    EXPECT_EQ(readPath(nodePath("Alpha112")), "C:\\Kampagnen\\Alpha");
    EXPECT_TRUE(exists(nodePath("Alpha112")));
    // A relative open must not leave a second key of that name at the root.
    EXPECT_FALSE(exists("Alpha112"));
}

TEST_F(SettingsAccessorTest, failedOpenKeepsTheCurrentKeyAndCreatesNothing)
{
    SettingsAccessor accessor(backend());
    ASSERT_TRUE(accessor.openKey("SOFTWARE\\Varnek", true));
    EXPECT_FALSE(accessor.openKey("Missing\\Deeper", false));
    EXPECT_FALSE(accessor.keyExists("Missing"));
    // Had the failed open dropped or changed the current key, this write would throw or land
    // elsewhere; the next check finds it in Varnek.
    accessor.writeString("v", "still here");
    EXPECT_TRUE(getValue("SOFTWARE\\Varnek", "v"));
    EXPECT_FALSE(exists("SOFTWARE\\Varnek\\Missing"));
}

TEST_F(SettingsAccessorTest, readStringYieldsEmptyTextUnlessAStringIsThere)
{
    const std::string key = "SOFTWARE\\Varnek\\Campaign\\Read";
    // The length is given because the literal contains zeros. Reading stops at the first one, so
    // the six bytes ab, 0, cd, 0 yield "ab".
    putValue(key, {"Text", ValueType::String, bytes(std::string_view("ab\0cd\0", 6))});
    putValue(key, {"Expand", ValueType::ExpandString, text("%WINDIR%\\Spiele")});
    putValue(key, {"Empty", ValueType::String, bytes(std::string_view("\0", 1))});
    putValue(key, {"NoZero", ValueType::String, bytes("raw")});
    putValue(key, {"EmptyBytes", ValueType::Binary, {}});
    struct Case {
        const char* name;
        const char* expected;
    };
    // The row "text" finds the value "Text", as names ignore case. Variables in an ExpandString
    // come back unexpanded, data without a closing zero is read to its end, and a Binary value
    // without data counts as empty text instead of a wrong type.
    for (const Case& row :
         {Case{"Text", "ab"}, Case{"text", "ab"}, Case{"Expand", "%WINDIR%\\Spiele"},
          Case{"Empty", ""}, Case{"NoZero", "raw"}, Case{"EmptyBytes", ""}, Case{"Missing", ""}}) {
        SCOPED_TRACE(row.name);
        SettingsAccessor accessor(backend());
        EXPECT_EQ(accessor.readString(row.name), ""); // no key open yet
        ASSERT_TRUE(accessor.openKey(key, false));
        EXPECT_EQ(accessor.readString(row.name), row.expected);
    }
}

TEST_F(SettingsAccessorTest, readStringFailsForOtherTypesAndUnreadableValues)
{
    const std::string key = settings::GameFolderKey;
    putValue(key, {"Number", ValueType::Dword, {1, 0, 0, 0}});
    // These bytes would read as "A" if taken for text; the stored type decides, so the read fails
    // all the same.
    putValue(key, {"Bytes", ValueType::Binary, {0x41, 0}});
    putValue(key, {"Multi", ValueType::MultiString, bytes(std::string_view("a\0\0", 3))});
    putValue(key, {"Broken", ValueType::String, text("x")});
    // Set after the value was stored, so the value is there but cannot be fetched. That must raise
    // an error, whereas a value that is missing reads as "".
    backend().unreadableValueName = "Broken";
    SettingsAccessor accessor(backend());
    ASSERT_TRUE(accessor.openKey(key, false));
    for (const char* name : {"Number", "Bytes", "Multi"})
        expectError([&] { accessor.readString(name); },
                    std::string("Ungültiger Datentyp für '") + name + "'");
    expectError([&] { accessor.readString("Broken"); }, "Konnte Daten für 'Broken' nicht holen");
}

TEST_F(SettingsAccessorTest, writeStringStoresAStringWithItsZero)
{
    SettingsAccessor accessor(backend());
    ASSERT_TRUE(accessor.openKey(settings::CatalogueDirectoryKey, true));
    accessor.writeString("Pfad", "C:\\Tavrolin");
    accessor.writeString("PFAD", "C:\\Größe"); // replaces, keeps the first spelling
    const auto value = getValue(settings::CatalogueDirectoryKey, "pfad");
    ASSERT_TRUE(value);
    EXPECT_EQ(value->name, "Pfad");
    EXPECT_EQ(value->type, ValueType::String);
    // Eleven bytes: the text takes ten in UTF-8, since ö and ß need two each, and the closing zero
    // is stored as part of the data.
    EXPECT_EQ(value->data, bytes(std::string_view("C:\\Größe\0", 11)));
}

TEST_F(SettingsAccessorTest, writeStringFailsWithoutAnOpenKeyOrWhenRefused)
{
    SettingsAccessor accessor(backend());
    expectError([&] { accessor.writeString("S2-Path", "x"); },
                "Konnte Daten für 'S2-Path' nicht setzen");
    ASSERT_TRUE(accessor.openKey(settings::GameFolderKey, true));
    // With a key open, the failure now comes from the store, yet the message is the same as for
    // the missing key above.
    backend().refusedValueName = "S2-Path";
    expectError([&] { accessor.writeString("S2-Path", "x"); },
                "Konnte Daten für 'S2-Path' nicht setzen");
}

TEST_F(SettingsAccessorTest, releasedAccessorHoldsNothing)
{
    writePath(settings::GameFolderKey, "x");
    SettingsAccessor accessor(backend());
    ASSERT_TRUE(accessor.openKey(settings::GameFolderKey, false));
    accessor.release();
    EXPECT_EQ(accessor.readString("Path"), "");
    EXPECT_FALSE(accessor.keyExists(settings::GameFolderKey));
    // Release is final: the key exists and opened before, but a released accessor opens nothing
    // any more. Reads then give "", and writes throw.
    EXPECT_FALSE(accessor.openKey(settings::GameFolderKey, false));
    expectError([&] { accessor.writeString("Path", "y"); }, "Konnte Daten für 'Path' nicht setzen");
    accessor.release(); // twice is harmless
}

TEST_F(SettingsAccessorTest, deleteKeyRemovesSubkeysFromLastToFirst)
{
    for (const char* sub : {"Tree\\a", "Tree\\b\\x", "Tree\\c"})
        writePath(nodePath(sub), "p");
    writePath(nodePath("Other10"), "kept");
    SettingsAccessor accessor(backend());
    ASSERT_TRUE(accessor.openKey(settings::NodeKeysRoot, false));
    // Leaves only the calls made by the deleteKey below in the list.
    backend().deletedKeys.clear();
    accessor.deleteKey("TREE");
    // Siblings go from last to first and children before their parent: c, then x before b, then a.
    // Subkeys are named relative to their parent, while the top key appears as the caller spelled
    // it.
    EXPECT_EQ(backend().deletedKeys, (std::vector<std::string>{"c", "x", "b", "a", "TREE"}));
    EXPECT_FALSE(exists(nodePath("Tree")));
    EXPECT_EQ(readPath(nodePath("Other10")), "kept");

    accessor.deleteKey("Tree"); // missing: nothing, no error
}

TEST_F(SettingsAccessorTest, moveKeyCopiesValuesWithTheirTypesAndSubkeys)
{
    const std::string oldKey = nodePath("Alpha112");
    // One value of each type used here, plus the key's unnamed value, whose name is empty. The
    // bytes are compared afterwards, so a copy that went through text would show up.
    const std::vector<RegistryValue> values = {
        {"", ValueType::String, text("unnamed")},
        {"Path", ValueType::String, text("C:\\Alpha")},
        {"Expand", ValueType::ExpandString, text("%TEMP%")},
        {"Number", ValueType::Dword, {0x2a, 0, 0, 0}},
        {"Bytes", ValueType::Binary, {0, 1, 2}},
        {"Multi", ValueType::MultiString, bytes(std::string_view("a\0b\0\0", 5))},
    };
    for (const RegistryValue& value : values)
        putValue(oldKey, value);
    // Sub holds no value of its own, only the key Deeper, so the move has to descend through a key
    // without values.
    putValue(oldKey + "\\Sub\\Deeper", {"Path", ValueType::String, text("deep")});

    SettingsAccessor accessor(backend());
    ASSERT_TRUE(accessor.openKey(settings::NodeKeysRoot, false));
    accessor.moveKey("Alpha112", "Beta112");

    EXPECT_FALSE(exists(oldKey));
    for (const RegistryValue& value : values) {
        SCOPED_TRACE(value.name);
        const auto moved = getValue(nodePath("Beta112"), value.name);
        ASSERT_TRUE(moved);
        EXPECT_EQ(moved->type, value.type);
        EXPECT_EQ(moved->data, value.data);
    }
    EXPECT_EQ(readPath(nodePath("Beta112\\Sub\\Deeper")), "deep");
}

TEST_F(SettingsAccessorTest, moveKeyDoesNothingUnlessOldExistsAndNewDoesNot)
{
    writePath(nodePath("Alpha10"), "alpha");
    writePath(nodePath("Beta10"), "beta");
    struct Case {
        const char* what;
        const char* oldKey;
        const char* newKey;
    };
    // In the case-only row both names mean one key, so the target counts as existing. In the last
    // row the target does not exist, and the move must still be declined because the copy would
    // lie inside the tree being copied and deleted.
    const Case cases[] = {
        {"target exists", "Alpha10", "Beta10"},
        {"same text", "Alpha10", "Alpha10"},
        {"text differing in case only", "Alpha10", "ALPHA10"},
        {"source missing", "Gamma10", "Delta10"},
        {"target inside the source", "Alpha10", "Alpha10\\Alpha10"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.what);
        SettingsAccessor accessor(backend());
        ASSERT_TRUE(accessor.openKey(settings::NodeKeysRoot, false));
        accessor.moveKey(row.oldKey, row.newKey);
        // The rows share one tree, so each must leave it intact for the next one.
        EXPECT_EQ(readPath(nodePath("Alpha10")), "alpha");
        EXPECT_EQ(readPath(nodePath("Beta10")), "beta");
        EXPECT_FALSE(exists(nodePath("Delta10")));
        EXPECT_FALSE(exists(nodePath("Alpha10\\Alpha10")));
    }
}

TEST_F(SettingsAccessorTest, moveKeyFailsWhenTheTargetCannotBeCreated)
{
    writePath(nodePath("Alpha10"), "alpha");
    // The refusal matches the whole sub-path, so it takes effect only because moveKey creates the
    // target by the name it was given, relative to the open key.
    backend().refusedKeyPath = "Beta10";
    SettingsAccessor accessor(backend());
    ASSERT_TRUE(accessor.openKey(settings::NodeKeysRoot, false));
    expectError([&] { accessor.moveKey("Alpha10", "Beta10"); },
                "Erzeugung von Schlüssel Beta10 misslungen");
    EXPECT_EQ(readPath(nodePath("Alpha10")), "alpha");
}

#ifndef _WIN32 // the Windows registry has no transactions
TEST_F(SettingsAccessorTest, failedMoveLeavesEverythingAsItWas)
{
    putValue(nodePath("Alpha10"), {"Path", ValueType::String, text("alpha")});
    putValue(nodePath("Alpha10\\Sub"), {"Refused", ValueType::String, text("x")});
    // Set only now, because putValue writes through the same backend and would be refused as well.
    // The refused value sits in a subkey, so the error comes when part of the target has already
    // been made.
    backend().refusedValueName = "Refused";
    SettingsAccessor accessor(backend());
    ASSERT_TRUE(accessor.openKey(settings::NodeKeysRoot, false));
    expectError([&] { accessor.moveKey("Alpha10", "Beta10"); },
                "Konnte Daten für 'Refused' nicht setzen");
    // Rolling back the transaction removes the partly copied target; the source, including the
    // refused value, is still complete.
    EXPECT_FALSE(exists(nodePath("Beta10")));
    EXPECT_EQ(readPath(nodePath("Alpha10")), "alpha");
    EXPECT_TRUE(getValue(nodePath("Alpha10\\Sub"), "Refused"));
}
#endif

TEST_F(SettingsAccessorTest, withoutTheVerzeichnisKeyNodeKeysAreMissing)
{
    writePath(settings::GameFolderKey, "/games/s2");
    SettingsAccessor accessor(backend());
    // No key was open before, so after this failure the accessor still works from the root.
    EXPECT_FALSE(accessor.openKey(settings::NodeKeysRoot, false));
    // Taken below the root now: nothing there to find, move or delete.
    EXPECT_FALSE(accessor.keyExists("Alpha10"));
    accessor.moveKey("Alpha10", "Beta10");
    accessor.deleteKey("Alpha10");
    // SOFTWARE alone at the root shows that neither call created anything there.
    EXPECT_EQ(backend().subkeyNames(backend().rootKey()), std::vector<std::string>{"SOFTWARE"});
    EXPECT_EQ(readPath(settings::GameFolderKey), "/games/s2");
}

TEST_F(SettingsAccessorTest, nodeKeysWithBackslashesNestAndAreFoundAgain)
{
    // The name is followed directly by the two numbers. Its backslash acts as a path separator in
    // the store, so "Akt 1" becomes a key of its own with "Teil 210" below it.
    const std::string key = tavrolin::nodeKey("Akt 1\\Teil 2", 1, 0); // "Akt 1\Teil 210"
    writePath(nodePath(key), "C:\\Kampagnen\\Akt");
    EXPECT_TRUE(exists(nodePath("Akt 1")));
    EXPECT_EQ(readPath(nodePath(key)), "C:\\Kampagnen\\Akt");
    // The bare node key below the opened Verzeichnis key reaches the same key.
    SettingsAccessor accessor(backend());
    ASSERT_TRUE(accessor.openKey(settings::NodeKeysRoot, false));
    EXPECT_TRUE(accessor.keyExists(key));
    ASSERT_TRUE(accessor.openKey(key, false));
    EXPECT_EQ(accessor.readString("Path"), "C:\\Kampagnen\\Akt");
}

TEST_F(SettingsAccessorTest, emptyPathReadsEmptyButItsKeyExists)
{
    writePath(nodePath("Leer10"), "");
    // Only this check separates a stored empty path from a missing key, since both read as "".
    EXPECT_TRUE(exists(nodePath("Leer10")));
    EXPECT_EQ(readPath(nodePath("Leer10")), "");
    EXPECT_EQ(readPath(settings::GameRegistryKey), ""); // the game's key missing
}

#ifndef _WIN32
TEST_F(SettingsAccessorTest, storeThatCannotBeOpenedCountsAsEmptyAndRefusesWrites)
{
    // A file where the store's folder should be: the store cannot be made.
    std::filesystem::create_directories(path("blocked"));
    std::ofstream(path("blocked/tavrolin")) << "in the way";
    // Must come before the accessor is built, which opens its store from this folder. The
    // fixture's own backend was opened in SetUp and is not used here.
    setEnvironment("XDG_CONFIG_HOME", path("blocked"));
    SettingsAccessor accessor;
    EXPECT_FALSE(accessor.keyExists("SOFTWARE"));
    // Even with creation allowed, the open reports false instead of throwing.
    EXPECT_FALSE(accessor.openKey(settings::GameFolderKey, true));
    EXPECT_EQ(accessor.readString(settings::GameFolderValue), "");
    expectError([&] { accessor.writeString(settings::GameFolderValue, "x"); },
                "Konnte Daten für 'S2-Path' nicht setzen");
    // Without a store there is no source key, so moving and deleting end quietly; only the write
    // above raises an error.
    accessor.moveKey("a", "b");
    accessor.deleteKey("a");
}
#endif

} // namespace
