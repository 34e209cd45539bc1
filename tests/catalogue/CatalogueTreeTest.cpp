/*
 * Pins down how nodes are numbered: by level, by index among siblings and by absolute index, the
 * position in a walk that meets a node before its children. Most tree cases build one small
 * outline, change it, then ask the remaining nodes for their new numbers. Nodes are raw pointers
 * into the tree, good only until the node is removed or the tree is cleared or destroyed. The last
 * cases turn the numbers into key names and into places looked up in a second tree.
 */
#include "base/Errors.h"
#include "catalogue/CatalogueTree.h"
#include "catalogue/NodeKey.h"
#include "catalogue/NodePlace.h"
#include "support/ChildProcess.h"

#include <gtest/gtest.h>

#include <chrono>

using tavrolin::CatalogueNode;
using tavrolin::CatalogueTree;

namespace {

// A with children B (child D) and C, then E: the order of the lines in the file.
struct SampleTree {
    // Must stay the first member: members are initialised in declaration order, and the pointers
    // below come from calls on the tree and on one another.
    CatalogueTree tree;
    CatalogueNode* a = tree.addLastChild(nullptr, "A");
    CatalogueNode* b = tree.addLastChild(a, "B");
    CatalogueNode* d = tree.addLastChild(b, "D");
    CatalogueNode* c = tree.addLastChild(a, "C");
    CatalogueNode* e = tree.addLastSibling(a, "E");
};

} // namespace

TEST(CatalogueTree, placesFollowFromTheTree)
{
    SampleTree sample;
    struct Expected {
        CatalogueNode* node;
        int level, index, absoluteIndex, childCount;
        CatalogueNode* parent;
    };
    // childCount counts direct children only, so A has 2 although three nodes lie below it. The
    // absolute index finishes a subtree before the next sibling: A 0, B 1, D 2, C 3, E 4.
    for (const auto& expected : {Expected{sample.a, 0, 0, 0, 2, nullptr},
                                 Expected{sample.b, 1, 0, 1, 1, sample.a},
                                 Expected{sample.d, 2, 0, 2, 0, sample.b},
                                 Expected{sample.c, 1, 1, 3, 0, sample.a},
                                 Expected{sample.e, 0, 1, 4, 0, nullptr}}) {
        SCOPED_TRACE(expected.node->text());
        EXPECT_EQ(expected.node->level(), expected.level);
        EXPECT_EQ(expected.node->index(), expected.index);
        EXPECT_EQ(expected.node->absoluteIndex(), expected.absoluteIndex);
        EXPECT_EQ(expected.node->childCount(), expected.childCount);
        EXPECT_EQ(expected.node->parent(), expected.parent);
        EXPECT_EQ(sample.tree.nodeByAbsoluteIndex(expected.absoluteIndex), expected.node);
    }
    EXPECT_EQ(sample.tree.nodeCount(), 5);
    EXPECT_EQ(sample.a->firstChild(), sample.b);
    EXPECT_EQ(sample.c->firstChild(), nullptr);
}

TEST(CatalogueTree, addWithoutNodeAppendsAtTopLevel)
{
    SampleTree sample;
    CatalogueNode* viaSibling = sample.tree.addLastSibling(nullptr, "X");
    CatalogueNode* viaChild = sample.tree.addLastChild(nullptr, "Y");
    EXPECT_EQ(viaSibling->level(), 0);
    EXPECT_EQ(viaSibling->index(), 2);
    EXPECT_EQ(viaChild->index(), 3);
    // A sibling of a level-1 node lands under the same parent.
    CatalogueNode* sibling = sample.tree.addLastSibling(sample.b, "F");
    EXPECT_EQ(sibling->parent(), sample.a);
    EXPECT_EQ(sibling->index(), 2);
}

TEST(CatalogueTree, removeRenumbersLaterSiblingsAndDropsTheSubtree)
{
    SampleTree sample;
    CatalogueNode* f = sample.tree.addLastChild(sample.a, "F");
    // F starts at index 2 and E at absolute index 5. B takes D with it, so 6 nodes become 4 and E
    // moves to 3. sample.b and sample.d must not be used after this call.
    sample.tree.remove(sample.b);
    EXPECT_EQ(sample.tree.nodeCount(), 4);
    EXPECT_EQ(sample.c->index(), 0);
    EXPECT_EQ(f->index(), 1);
    EXPECT_EQ(sample.c->absoluteIndex(), 1);
    EXPECT_EQ(sample.e->absoluteIndex(), 3);
}

TEST(CatalogueTree, nodeByAbsoluteIndexOutsideTheTreeFails)
{
    SampleTree sample;
    // Five nodes make 0 to 4 the valid range, so 5 is the first index past the end.
    for (int bad : {-1, 5, 1000}) {
        try {
            sample.tree.nodeByAbsoluteIndex(bad);
            ADD_FAILURE() << bad;
        } catch (const tavrolin::Error& error) {
            EXPECT_STREQ(error.what(), "Ungültiger Index");
        }
    }
}

TEST(CatalogueTree, indexOfManySiblingsIsCheap)
{
    CatalogueTree tree;
    CatalogueNode* group = tree.addLastChild(nullptr, "Gruppe");
    for (int i = 0; i < 10000; ++i)
        tree.addLastChild(group, "Kampagne");
    // The clock starts after the nodes are added, so the limit covers only the lookups. An index()
    // that searched the siblings from the front would need about 50 million steps here.
    const auto start = std::chrono::steady_clock::now();
    long long sum = 0;
    for (int row = 0; row < group->childCount(); ++row)
        sum += group->child(row)->index();
    EXPECT_EQ(sum, 10000LL * 9999 / 2);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(50));
}

#ifndef _WIN32

// A chain of 100,000 levels, far deeper than a 256 KB stack could follow by recursion: counting,
// finding, removing and destroying must all work without it. A crash ends the child only.
TEST(CatalogueTree, deepChainIsCountedAndDestroyedOnASmallStack)
{
    constexpr int Depth = 100000;
    const auto end = tavrolin::testing::runInChild(
        [] {
            return tavrolin::testing::onSmallStack(256 * 1024, [] {
                // Assertions recorded in a child process would not reach the parent's results, so
                // wrong answers are counted here, a comparison adding 0 or 1, and handed back.
                int failures = 0;
                {
                    CatalogueTree tree;
                    CatalogueNode* node = nullptr;
                    for (int level = 0; level < Depth; ++level)
                        node = tree.addLastChild(node, "Ebene");
                    tree.addLastSibling(nullptr, "Ende");
                    failures += tree.nodeCount() != Depth + 1;
                    failures += tree.topLevelNode(1)->absoluteIndex() != Depth;
                    failures += tree.nodeByAbsoluteIndex(Depth - 1) != node;
                    failures += node->level() != Depth - 1;
                    // Removing a node counts its subtree, then destroys it.
                    tree.remove(tree.nodeByAbsoluteIndex(Depth / 2));
                    // The node at 50,000 goes with the 49,999 below it; 50,000 of the chain and
                    // "Ende" remain. node pointed into the removed half and is set anew before its
                    // next use.
                    failures += tree.nodeCount() != Depth / 2 + 1;
                    node = tree.topLevelNode(1);
                    for (int level = 0; level < Depth; ++level)
                        node = tree.addLastChild(node, "Noch eine");
                    tree.clear();
                    failures += tree.nodeCount() != 0;
                    node = nullptr;
                    // Filled again after the clear so that the destructor, too, meets a chain of
                    // full depth.
                    for (int level = 0; level < Depth; ++level)
                        node = tree.addLastChild(node, "Ebene");
                } // the tree's own destruction
                return failures;
            });
        },
        120);
    EXPECT_TRUE(end.succeeded()) << end.describe();
}

#endif

TEST(NodeKey, joinsTextLevelAndIndexWithoutSeparator)
{
    EXPECT_EQ(tavrolin::nodeKey("Beta", 2, 0), "Beta20");
    // Level and index run together as plain digits: level 1 with index 12 and level 11 with index
    // 2 both give "112". A key alone therefore does not identify one node.
    EXPECT_EQ(tavrolin::nodeKey("Alpha", 1, 12), "Alpha112");
    EXPECT_EQ(tavrolin::nodeKey("Alpha", 11, 2), "Alpha112");
    SampleTree sample;
    EXPECT_EQ(tavrolin::nodeKeyPath(*sample.c), "SOFTWARE\\Varnek\\Campaign\\Verzeichnis\\C11");
}

// A node is found again at its place in another tree, by index and text from the top down;
// a place whose index or text differs anywhere is gone.
TEST(NodePlace, findsTheNodeAtTheSameIndexesUnderTheSameTexts)
{
    SampleTree sample;
    const tavrolin::NodePlace ofD = tavrolin::placeOf(sample.d);
    const tavrolin::NodePlace ofTop = tavrolin::placeOf(nullptr);

    SampleTree other;
    CatalogueNode* found = nullptr;
    EXPECT_TRUE(tavrolin::findPlace(other.tree, ofD, found));
    EXPECT_EQ(found, other.d);
    // The top level is a valid place whose node is null, so only the return value tells found from
    // missing. found still holds D here, which shows that the call overwrites it.
    EXPECT_TRUE(tavrolin::findPlace(other.tree, ofTop, found));
    EXPECT_EQ(found, nullptr);

    other.tree.setText(other.b, "B2");
    EXPECT_FALSE(tavrolin::findPlace(other.tree, ofD, found));
    SampleTree shifted;
    // Without A, E sits at index 0, and the index 1 recorded for it names nothing.
    shifted.tree.remove(shifted.a);
    EXPECT_FALSE(tavrolin::findPlace(shifted.tree, tavrolin::placeOf(sample.e), found));
}
