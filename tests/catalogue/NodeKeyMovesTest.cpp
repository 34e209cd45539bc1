/*
 * Checks how stored node keys follow the catalogue tree when a node is deleted, renamed or moved.
 * A key is named by text, level and index, so one change of place can rename the keys of later
 * siblings and of nodes below. The cases write a known set of keys, run one operation and compare
 * the whole set read back through a store opened separately. Deletions and moves work out the
 * names from the tree as it still stands, so the keys change first and the tree afterwards.
 */
#include "catalogue/NodeKeyMoves.h"

#include "base/Errors.h"
#include "catalogue/CatalogueTree.h"
#include "store/RegistryBackend.h"
#include "store/SettingsAccessor.h"
#include "store/SettingsKeys.h"
#include "support/TempDirTest.h"

#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <stdexcept>
#include <vector>

using tavrolin::CatalogueNode;
using tavrolin::CatalogueTree;
using tavrolin::SettingsAccessor;
namespace node_keys = tavrolin::node_keys;
namespace settings = tavrolin::settings;

namespace {

using Keys = std::map<std::string, std::string>; // node key -> its "Path"

// Writes, changes and reads keys through separate short-lived objects, so a comparison sees what
// reached the store and not what an accessor remembers.
class NodeKeyMovesTest : public tavrolin::testing::TempDirTest {
protected:
    static void writePath(const std::string& nodeKey, const std::string& path)
    {
        SettingsAccessor registry;
        // The second argument asks for missing keys to be created. A backslash in nodeKey nests:
        // "Teil\Eins10" makes a key "Teil" with "Eins10" below it.
        registry.openKey(std::string(settings::NodeKeysRoot) + "\\" + nodeKey, true);
        registry.writeString(settings::NodePathValue, path);
    }

    // Adds to what is stored and removes nothing, so a test with several rows has to clear the key
    // of node keys before it writes the next row.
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
        // A missing key of node keys gives the same empty map as one without subkeys; a test that
        // must tell them apart asks keyExists.
        if (!root)
            return keys;
        // Lists direct subkeys only: a nested node key shows up as its first part, with an empty
        // path if that part has no "Path" value.
        for (const std::string& name : backend->subkeyNames(*root)) {
            SettingsAccessor registry;
            registry.openKey(std::string(settings::NodeKeysRoot) + "\\" + name, false);
            keys[name] = registry.readString(settings::NodePathValue);
        }
        // The store hands out a bare handle, which has to be closed by hand, unlike the accessors
        // above.
        backend->closeKey(*root);
        return keys;
    }

    // Changes the store only. The node must still be in its tree, because the later siblings and
    // their old indexes can be reached only through it.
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
    // Declared before the pointers that are filled from it. "Vorne" takes top-level index 0, so
    // the group has index 1 and its first child index 0, and mixing up the two would show. The
    // children sit at level 1: text "C" in row 2 has the key "C12".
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
            // Drops the keys of the previous row; left behind, they would turn up in the
            // comparison of whole sets.
            SettingsAccessor registry;
            registry.deleteKey(settings::NodeKeysRoot);
        }
        writeKeys(row.before);
        Group sample(row.children);
        // The tree keeps the node, so the expected names of later siblings are one index lower
        // than the tree shows. Order matters for equal texts: with A, A, B and row 0 deleted,
        // "A10" must go before "A11" can take that name, and only then is "A11" free for a further
        // A.
        removeBeforeDeletion(*sample.child(row.deleted));
        EXPECT_EQ(storedKeys(), row.after);
    }
}

TEST_F(NodeKeyMovesTest, deletion_ofADeeperNodeRenumbersItsOwnSiblingsOnly)
{
    Group sample({"A"});
    CatalogueNode* b = sample.tree.addLastChild(sample.child(0), "B");
    sample.tree.addLastChild(sample.child(0), "C");
    // B and C are at level 2, hence "B20" and "C21". The parent's "A10" lies beside them in the
    // store, since node keys are not nested like the tree, and it must survive.
    writeKeys({{"B20", "b"}, {"C21", "c"}, {"A10", "a"}});
    removeBeforeDeletion(*b);
    EXPECT_EQ(storedKeys(), (Keys{{"A10", "a"}, {"C20", "c"}}));
}

TEST_F(NodeKeyMovesTest, deletion_ofATopLevelNodeTouchesNoKey)
{
    CatalogueTree tree;
    CatalogueNode* a = tree.addLastChild(nullptr, "A");
    tree.addLastSibling(a, "B");
    // Both names carry level 0. B would have index 0 once A is gone, yet "B01" is expected to
    // stay, and so is A's own key.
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
    // storedKeys shows only the first part, "Teil", so the nested key needs a check of its own.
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
    // Taken from the root, the names would hit existing keys: "A10" would be deleted and "B11"
    // renamed to "B10". The rename below would likewise find "B11" there.
    EXPECT_NO_THROW(removeBeforeDeletion(*sample.child(0)));
    EXPECT_NO_THROW(moveAfterRename("B11", "C11"));
    SettingsAccessor registry;
    EXPECT_TRUE(registry.keyExists("A10"));
    EXPECT_TRUE(registry.keyExists("B11"));
    EXPECT_FALSE(registry.keyExists("B10"));
    EXPECT_FALSE(registry.keyExists("C11"));
    // Neither call may create the missing key on its way.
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
        // Works on names alone, without a tree. A taken target leaves both keys in place, as the
        // other one belongs to another node. In the letter-case row the map compares exact
        // spelling, so "Alt10" has to keep its old form.
        moveAfterRename(row.oldKey, row.newKey);
        EXPECT_EQ(storedKeys(), row.after);
    }
}

namespace {

// Builds a tree from outline lines with one '>' per level.
void buildTree(CatalogueTree& tree, std::initializer_list<const char*> lines)
{
    std::vector<CatalogueNode*> parents; // the last node of each level
    for (std::string line : lines) {
        // Expects text after the markers; a line of '>' alone would give npos as its level.
        const size_t level = line.find_first_not_of('>');
        // Cuts the list back to the ancestors of this line: after G, >S and >>K, the line ">B"
        // leaves only G, which becomes the parent. A line may be at most one level deeper than the
        // one before; a skipped level would fill in a null parent and put the node at the top
        // level.
        parents.resize(level);
        CatalogueNode* node = tree.addLastChild(level ? parents.back() : nullptr, line.substr(level));
        parents.push_back(node);
    }
}

// The inverse of buildTree, so a changed tree can be compared with outline lines.
std::vector<std::string> outlineOf(const CatalogueTree& tree)
{
    std::vector<std::string> lines;
    tree.forEachInTreeOrder([&](CatalogueNode* node) {
        lines.push_back(std::string(static_cast<size_t>(node->level()), '>') + node->text());
        // Returning true keeps the walk going to the next node.
        return true;
    });
    return lines;
}

// The node at a path of texts joined by '/'; nullptr for the empty path (the top level).
CatalogueNode* at(const CatalogueTree& tree, const std::string& path)
{
    CatalogueNode* found = nullptr;
    size_t start = 0;
    while (start < path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        const std::string text = path.substr(start, end - start);
        // A null node stands for the top level, so the first step needs no case of its own.
        const int count = tree.childCountOf(found);
        CatalogueNode* next = nullptr;
        // Stops at the first match: among siblings of one text, "G/T" means the one with the
        // lowest index.
        for (int row = 0; row < count && !next; ++row) {
            CatalogueNode* candidate = tree.childOf(found, row);
            if (candidate->text() == text)
                next = candidate;
        }
        // Null already means the top level, so a mistyped path has to throw instead of returning
        // it.
        if (!next)
            throw std::runtime_error("no node " + path);
        found = next;
        // Steps over the '/'. After the last part, start is one past the size, which ends the
        // loop.
        start = end + 1;
    }
    return found;
}

void clearNodeKeys()
{
    SettingsAccessor registry;
    registry.deleteKey(settings::NodeKeysRoot);
}

// Passes every call to the default store, but refuses the key creation of number failAt (from
// 0) and every one after it.
class FailingStore : public tavrolin::RegistryBackend {
public:
    // Refuses the creation of a key from the given one on, or only that one when `once`.
    FailingStore(int failAt, bool once)
        : m_store(tavrolin::openDefaultRegistry()), m_failAt(failAt), m_once(once)
    {
    }
    int creations() const { return m_creations; }

    KeyHandle rootKey() const override { return m_store->rootKey(); }
    std::optional<KeyHandle> openKey(KeyHandle parent, std::string_view subPath) override
    {
        return m_store->openKey(parent, subPath);
    }
    std::optional<KeyHandle> createKey(KeyHandle parent, std::string_view subPath) override
    {
        // Refused creations are counted too. With failAt 1, call 0 passes and call 1 fails; call 2
        // passes if m_once is set and fails otherwise.
        const int creation = m_creations++;
        if (m_once ? creation == m_failAt : creation >= m_failAt)
            return std::nullopt;
        return m_store->createKey(parent, subPath);
    }
    void closeKey(KeyHandle key) override { m_store->closeKey(key); }
    tavrolin::ValueStatus queryValue(KeyHandle key, std::string_view name,
                                     tavrolin::RegistryValue& value) override
    {
        return m_store->queryValue(key, name, value);
    }
    bool setValue(KeyHandle key, const tavrolin::RegistryValue& value) override
    {
        return m_store->setValue(key, value);
    }
    bool deleteValue(KeyHandle key, std::string_view name) override
    {
        return m_store->deleteValue(key, name);
    }
    bool deleteKey(KeyHandle parent, std::string_view subPath) override
    {
        return m_store->deleteKey(parent, subPath);
    }
    std::vector<std::string> subkeyNames(KeyHandle key) override
    {
        return m_store->subkeyNames(key);
    }
    std::vector<tavrolin::RegistryValue> values(KeyHandle key) override
    {
        return m_store->values(key);
    }
    // Transactions go to the wrapped store. Where it supports them, a rollback also undoes what
    // was written through this class before the refusal.
    bool beginTransaction() override { return m_store->beginTransaction(); }
    bool commitTransaction() override { return m_store->commitTransaction(); }
    void rollbackTransaction() override { m_store->rollbackTransaction(); }

private:
    std::unique_ptr<tavrolin::RegistryBackend> m_store;
    int m_failAt;
    bool m_once;
    int m_creations = 0;
};

} // namespace

// A move renames the key of every node whose text, level or index gives another key, once.
TEST_F(NodeKeyMovesTest, move_renamesTheKeyOfEveryNodeWhoseKeyChanges)
{
    // row is the final index under newParent, counted with the moved node already taken out of its
    // old place: A moved to row 2 of A, B, C ends up last. An empty newParent means the top level.
    const struct {
        const char* what;
        std::initializer_list<const char*> tree;
        std::string moved, newParent;
        int row;
        Keys before, after;
        std::vector<std::string> outlineAfter;
    } cases[] = {
        {"up among siblings",
         {"G", ">A", ">B", ">C"},
         "G/C",
         "G",
         1,
         {{"A10", "a"}, {"B11", "b"}, {"C12", "c"}},
         {{"A10", "a"}, {"C11", "c"}, {"B12", "b"}},
         {"G", ">A", ">C", ">B"}},
        {"down among siblings",
         {"G", ">A", ">B", ">C"},
         "G/A",
         "G",
         2,
         {{"A10", "a"}, {"B11", "b"}, {"C12", "c"}},
         {{"B10", "b"}, {"C11", "c"}, {"A12", "a"}},
         {"G", ">B", ">C", ">A"}},
        {"siblings of one text trade their keys",
         {"G", ">T", ">T", ">T"},
         "G/T",
         "G",
         2,
         {{"T10", "erstes"}, {"T11", "zweites"}, {"T12", "drittes"}},
         {{"T10", "zweites"}, {"T11", "drittes"}, {"T12", "erstes"}},
         {"G", ">T", ">T", ">T"}},
        {"into another group: both ends renumbered",
         {"G", ">A", ">B", ">C", "H", ">X", ">Y"},
         "G/A",
         "H",
         1,
         {{"A10", "a"}, {"B11", "b"}, {"C12", "c"}, {"X10", "x"}, {"Y11", "y"}},
         {{"B10", "b"}, {"C11", "c"}, {"X10", "x"}, {"A11", "a"}, {"Y12", "y"}},
         {"G", ">B", ">C", "H", ">X", ">A", ">Y"}},
        {"a subtree to the top level: every level below follows",
         {"G", ">S", ">>K", ">>>L", ">B", "H"},
         "G/S",
         "",
         1,
         {{"S10", "s"}, {"K20", "k"}, {"L30", "l"}, {"B11", "b"}, {"H01", "h"}},
         {{"S01", "s"}, {"K10", "k"}, {"L20", "l"}, {"B10", "b"}, {"H02", "h"}},
         {"G", ">B", "S", ">K", ">>L", "H"}},
        {"two nodes that share a key keep sharing it, and it moves once",
         {"G", ">S", ">>P", ">>>Z", ">>Q", ">>>Z"},
         "G/S",
         "",
         0,
         {{"S10", "s"}, {"P20", "p"}, {"Q21", "q"}, {"Z30", "z"}, {"G00", "g"}},
         {{"S00", "s"}, {"P10", "p"}, {"Q11", "q"}, {"Z20", "z"}, {"G01", "g"}},
         {"S", ">P", ">>Z", ">Q", ">>Z", "G"}},
        {"nodes without a key are passed over",
         {"G", ">A", ">B", ">C"},
         "G/C",
         "G",
         0,
         {{"B11", "b"}},
         {{"B12", "b"}},
         {"G", ">C", ">A", ">B"}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        clearNodeKeys();
        writeKeys(row.before);
        CatalogueTree tree;
        buildTree(tree, row.tree);
        CatalogueNode* moved = at(tree, row.moved);
        CatalogueNode* newParent = at(tree, row.newParent);
        ASSERT_TRUE(tree.canMove(moved, newParent, row.row));

        // Planned while the tree has its old shape, since old and new names are both worked out
        // from it. A refused plan has an empty rename list, so clashing is checked before the list
        // is used.
        const node_keys::MovePlan plan = node_keys::planMove(tree, *moved, newParent, row.row);
        ASSERT_EQ(plan.clashing, nullptr);
        const auto store = tavrolin::openDefaultRegistry();
        // The row with three T forms a ring: "T10" becomes "T12", "T12" becomes "T11" and "T11"
        // becomes "T10". No order of direct renames would do, because the first target is still
        // taken whichever one starts; the result must be as if they happened at once.
        node_keys::renameForMove(*store, plan.renames);
        tree.move(moved, newParent, row.row);

        EXPECT_EQ(storedKeys(), row.after);
        EXPECT_EQ(outlineOf(tree), row.outlineAfter);
        // Fetched after the move, so it is the list under the new parent. Siblings that were only
        // pushed along must report their new slot as well.
        const auto& siblings = tree.siblingsOf(moved);
        for (size_t index = 0; index < siblings.size(); ++index)
            EXPECT_EQ(siblings[index]->index(), static_cast<int>(index));
    }
}

// A move that would give a node the key another node has, or part two nodes sharing one folder,
// is refused before anything changes, naming both nodes.
TEST_F(NodeKeyMovesTest, move_thatWouldBringTwoNodesToOneKey_isRefused)
{
    // clashing is the node whose key would change, and other is the node it would collide with or
    // be parted from. separates is true when the two share a key now and would stop sharing it.
    const struct {
        const char* what;
        std::initializer_list<const char*> tree;
        std::string moved, newParent;
        int row;
        std::string clashing, other;
        bool separates;
    } cases[] = {
        {"up onto the key of a node in another group",
         {"G", ">A", ">B", "H", ">X", ">A"},
         "H/A",
         "H",
         0,
         "H/A",
         "G/A",
         false},
        {"a sibling pushed onto another group's key",
         {"G", ">Q", ">B", "H", ">B", ">Y"},
         "H/Y",
         "H",
         0,
         "H/B",
         "G/B",
         false},
        {"a node below the moved one reaches another's level",
         {"G", ">S", ">>K", "H", ">K"},
         "G/S",
         "",
         2,
         "G/S/K",
         "H/K",
         false},
        {"two nodes sharing a key would be parted",
         {"G", ">A", "H", ">A", ">B"},
         "H/A",
         "H",
         1,
         "H/A",
         "G/A",
         true},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        CatalogueTree tree;
        buildTree(tree, row.tree);
        CatalogueNode* moved = at(tree, row.moved);
        // In the second row, Y at row 0 pushes H/B from "B10" to "B11", which G/B already has. In
        // the third, S at the top level lifts its child K from "K20" to "K10", the key of H/K. In
        // the last, H/A would go from "A10" to "A11" while G/A stays at "A10".
        const node_keys::MovePlan plan =
            node_keys::planMove(tree, *moved, at(tree, row.newParent), row.row);
        EXPECT_EQ(plan.clashing, at(tree, row.clashing));
        EXPECT_EQ(plan.other, at(tree, row.other));
        EXPECT_EQ(plan.separates, row.separates);
        // A refused plan carries no renames, not even those that would not clash, so a caller
        // cannot carry out half a move.
        EXPECT_TRUE(plan.renames.empty());
    }
}

// Wherever the store fails during the renames, every key stays as it was; once it does not fail,
// all of them move.
TEST_F(NodeKeyMovesTest, move_whoseRenamesFailAnywhere_leavesEveryKey)
{
    const Keys before{{"A10", "a"}, {"B11", "b"}, {"C12", "c"}, {"Fremd00", "f"}};
    // A goes behind B and C, which makes three renames: "A10" to "A12", "B11" to "B10" and "C12"
    // to "C11". "Fremd00" belongs to no node of the tree and must survive both outcomes.
    const Keys after{{"B10", "b"}, {"C11", "c"}, {"A12", "a"}, {"Fremd00", "f"}};
    CatalogueTree tree;
    buildTree(tree, {"G", ">A", ">B", ">C"});
    const node_keys::MovePlan plan = node_keys::planMove(tree, *at(tree, "G/A"), at(tree, "G"), 2);
    ASSERT_EQ(plan.renames.size(), 3u);
    clearNodeKeys();
    // Written once for the whole loop: a failed attempt has to restore this state, and the next
    // attempt starts from it.
    writeKeys(before);
#ifdef _WIN32
    // The registry has no transactions: there the keys are moved back, which takes a store that
    // works again after its failure.
    constexpr bool failOnce = true;
#else
    // Here the store goes on refusing after its first failure, so bringing the old keys back must
    // not depend on creating one.
    constexpr bool failOnce = false;
#endif
    // Puts the failure one creation later in each round, until it lies beyond the last creation
    // the renames need. That round succeeds and leaves the loop.
    for (int failAt = 0;; ++failAt) {
        SCOPED_TRACE(failAt);
        // Made anew for each round, because the count of creations has to start at 0.
        FailingStore store(failAt, failOnce);
        try {
            node_keys::renameForMove(store, plan.renames);
        } catch (const tavrolin::Error& error) {
            EXPECT_STREQ(error.what(),
                         "Die Schlüssel der verschobenen Einträge konnten nicht umbenannt werden");
            EXPECT_EQ(storedKeys(), before);
            // Ends the test if the renames keep failing, as the loop has no bound of its own.
            ASSERT_LT(failAt, 100);
            continue;
        }
        EXPECT_GT(failAt, 1); // it failed at least once on the way
        EXPECT_EQ(storedKeys(), after);
        break;
    }
}
