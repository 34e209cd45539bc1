#include "catalogue/NodeKeyMoves.h"

#include "catalogue/CatalogueTree.h"
#include "store/RegistryBackend.h"
#include "store/SettingsAccessor.h"
#include "store/SettingsKeys.h"
#include "support/TempDirTest.h"

#include <gtest/gtest.h>
#include <map>

using tavrolin::CatalogueNode;
using tavrolin::CatalogueTree;
using tavrolin::SettingsAccessor;
namespace node_keys = tavrolin::node_keys;
namespace settings = tavrolin::settings;

namespace {

using Keys = std::map<std::string, std::string>; // node key -> its "Path"

class NodeKeyMovesTest : public tavrolin::testing::TempDirTest {
protected:
    static void writePath(const std::string& nodeKey, const std::string& path)
    {
        SettingsAccessor registry;
        registry.openKey(std::string(settings::NodeKeysRoot) + "\\" + nodeKey, true);
        registry.writeString(settings::NodePathValue, path);
    }

    static void writeKeys(const Keys& keys)
    {
        for (const auto& [name, path] : keys)
            writePath(name, path);
    }

    // Every key below the key of node keys with its "Path", as the store holds them now.
    static Keys storedKeys()
    {
        Keys keys;
        const auto backend = tavrolin::openDefaultRegistry();
        const auto root = backend->openKey(backend->rootKey(), settings::NodeKeysRoot);
        if (!root)
            return keys;
        for (const std::string& name : backend->subkeyNames(*root)) {
            SettingsAccessor registry;
            registry.openKey(std::string(settings::NodeKeysRoot) + "\\" + name, false);
            keys[name] = registry.readString(settings::NodePathValue);
        }
        backend->closeKey(*root);
        return keys;
    }

    void removeBeforeDeletion(const CatalogueNode& node)
    {
        SettingsAccessor registry;
        node_keys::removeBeforeDeletion(registry, node);
    }

    void moveAfterRename(const std::string& oldKey, const std::string& newKey)
    {
        SettingsAccessor registry;
        node_keys::moveAfterRename(registry, oldKey, newKey);
    }
};

// A group with the children given by their texts, after one top-level node before it.
struct Group {
    CatalogueTree tree;
    CatalogueNode* first = tree.addLastChild(nullptr, "Vorne");
    CatalogueNode* group = tree.addLastSibling(first, "Gruppe");

    explicit Group(std::initializer_list<const char*> children)
    {
        for (const char* text : children)
            tree.addLastChild(group, text);
    }
    CatalogueNode* child(int row) const { return group->child(row); }
};

} // namespace

TEST_F(NodeKeyMovesTest, deletion_renumbersLaterSiblingsAndRemovesTheOwnKey)
{
    const struct {
        const char* what;
        std::initializer_list<const char*> children;
        int deleted;
        Keys before, after;
    } cases[] = {
        {"first of three",
         {"A", "B", "C"},
         0,
         {{"A10", "a"}, {"B11", "b"}, {"C12", "c"}},
         {{"B10", "b"}, {"C11", "c"}}},
        {"last child: no move",
         {"A", "B", "C"},
         2,
         {{"A10", "a"}, {"B11", "b"}, {"C12", "c"}},
         {{"A10", "a"}, {"B11", "b"}}},
        {"a sibling without a key is skipped, the ones after it still move",
         {"A", "B", "C", "D"},
         0,
         {{"A10", "a"}, {"C12", "c"}, {"D13", "d"}},
         {{"C11", "c"}, {"D12", "d"}}},
        {"deleted node without a key", {"A", "B"}, 0, {{"B11", "b"}}, {{"B10", "b"}}},
        {"later sibling with the deleted node's text takes its place",
         {"A", "A", "B"},
         0,
         {{"A10", "erstes"}, {"A11", "zweites"}, {"B12", "b"}},
         {{"A10", "zweites"}, {"B11", "b"}}},
        {"equal text further down takes the freed name in ascending order",
         {"X", "A", "A"},
         1,
         {{"X10", "x"}, {"A11", "erstes"}, {"A12", "zweites"}},
         {{"X10", "x"}, {"A11", "zweites"}}},
        {"keys of other parents' children stay",
         {"A", "B"},
         0,
         {{"A10", "a"}, {"B11", "b"}, {"Fremd12", "f"}},
         {{"B10", "b"}, {"Fremd12", "f"}}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        {
            SettingsAccessor registry;
            registry.deleteKey(settings::NodeKeysRoot);
        }
        writeKeys(row.before);
        Group sample(row.children);
        removeBeforeDeletion(*sample.child(row.deleted));
        EXPECT_EQ(storedKeys(), row.after);
    }
}

TEST_F(NodeKeyMovesTest, deletion_ofADeeperNodeRenumbersItsOwnSiblingsOnly)
{
    Group sample({"A"});
    CatalogueNode* b = sample.tree.addLastChild(sample.child(0), "B");
    sample.tree.addLastChild(sample.child(0), "C");
    writeKeys({{"B20", "b"}, {"C21", "c"}, {"A10", "a"}});
    removeBeforeDeletion(*b);
    EXPECT_EQ(storedKeys(), (Keys{{"A10", "a"}, {"C20", "c"}}));
}

TEST_F(NodeKeyMovesTest, deletion_ofATopLevelNodeTouchesNoKey)
{
    CatalogueTree tree;
    CatalogueNode* a = tree.addLastChild(nullptr, "A");
    tree.addLastSibling(a, "B");
    const Keys keys{{"A00", "a"}, {"B01", "b"}};
    writeKeys(keys);
    removeBeforeDeletion(*a);
    EXPECT_EQ(storedKeys(), keys);
}

TEST_F(NodeKeyMovesTest, deletion_removesSubkeysOfANodeKeyWithABackslash)
{
    Group sample({"Teil\\Eins", "B"});
    writeKeys({{"Teil\\Eins10", "t"}, {"B11", "b"}});
    removeBeforeDeletion(*sample.child(0));
    // The first part of the path stays: only the node key's own last key goes.
    EXPECT_EQ(storedKeys(), (Keys{{"B10", "b"}, {"Teil", ""}}));
    EXPECT_FALSE(
        SettingsAccessor().keyExists(std::string(settings::NodeKeysRoot) + "\\Teil\\Eins10"));
}

TEST_F(NodeKeyMovesTest, withoutTheKeyOfNodeKeys_nothingHappensAndNothingBelowTheRootIsTouched)
{
    // A key below the root that a bare node key would name if it were taken from the root.
    {
        SettingsAccessor registry;
        registry.openKey("A10", true);
        registry.writeString("Path", "wurzel");
        registry.release();
        SettingsAccessor other;
        other.openKey("B11", true);
        other.writeString("Path", "b");
    }
    Group sample({"A", "B"});
    EXPECT_NO_THROW(removeBeforeDeletion(*sample.child(0)));
    EXPECT_NO_THROW(moveAfterRename("B11", "C11"));
    SettingsAccessor registry;
    EXPECT_TRUE(registry.keyExists("A10"));
    EXPECT_TRUE(registry.keyExists("B11"));
    EXPECT_FALSE(registry.keyExists("B10"));
    EXPECT_FALSE(registry.keyExists("C11"));
    EXPECT_FALSE(registry.keyExists(settings::NodeKeysRoot));
}

TEST_F(NodeKeyMovesTest, rename_movesTheKeyOnlyToAFreeName)
{
    const struct {
        const char* what;
        std::string oldKey, newKey;
        Keys before, after;
    } cases[] = {
        {"plain rename", "Alt10", "Neu10", {{"Alt10", "p"}}, {{"Neu10", "p"}}},
        {"same text", "Alt10", "Alt10", {{"Alt10", "p"}}, {{"Alt10", "p"}}},
        {"only the letter case differs", "Alt10", "ALT10", {{"Alt10", "p"}}, {{"Alt10", "p"}}},
        {"new name taken by a node under another parent",
         "Alt10",
         "Neu10",
         {{"Alt10", "p"}, {"Neu10", "q"}},
         {{"Alt10", "p"}, {"Neu10", "q"}}},
        {"no key of the old name", "Alt10", "Neu10", {{"Anders10", "p"}}, {{"Anders10", "p"}}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        {
            SettingsAccessor registry;
            registry.deleteKey(settings::NodeKeysRoot);
        }
        writeKeys(row.before);
        moveAfterRename(row.oldKey, row.newKey);
        EXPECT_EQ(storedKeys(), row.after);
    }
}
