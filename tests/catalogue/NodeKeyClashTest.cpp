#include "catalogue/NodeKeyClash.h"

#include "catalogue/CatalogueTree.h"

#include <gtest/gtest.h>

using tavrolin::CatalogueNode;
using tavrolin::CatalogueTree;

namespace {

// Two groups whose children meet in keys: "Inselwelt" first in both ("Inselwelt10"), and
// "Teil 11" at index 1 of one with "Teil 1" at index 11 of the other ("Teil 1111").
struct ClashingTree {
    CatalogueTree tree;
    CatalogueNode* groupA = tree.addLastChild(nullptr, "Gruppe A");
    CatalogueNode* inselA = tree.addLastChild(groupA, "Inselwelt");
    CatalogueNode* teil11 = tree.addLastChild(groupA, "Teil 11");
    CatalogueNode* groupB = tree.addLastChild(nullptr, "Gruppe B");
    CatalogueNode* inselB = tree.addLastChild(groupB, "INSELWELT");
    CatalogueNode* teil1 = nullptr;
    CatalogueNode* sameTextSibling = nullptr;

    ClashingTree()
    {
        for (int filler = 1; filler < 11; ++filler)
            tree.addLastChild(groupB, "Füller " + std::to_string(filler));
        teil1 = tree.addLastChild(groupB, "Teil 1");
        sameTextSibling = tree.addLastChild(groupB, "Teil 1");
    }
};

} // namespace

// Each node finds the first other node that shares its key, or none.
TEST(NodeKeyClash, nodesThatMeetInOneKeyFindEachOther)
{
    ClashingTree sample;
    const struct {
        const CatalogueNode* node;
        const CatalogueNode* other;
    } cases[] = {
        {sample.inselA, sample.inselB}, // same text and place under two parents, other case
        {sample.inselB, sample.inselA},
        {sample.teil11, sample.teil1}, // the digits of text and index run together
        {sample.teil1, sample.teil11},
        {sample.sameTextSibling, nullptr}, // a sibling of the same text has another index
        {sample.groupA, nullptr},
        {sample.groupB, nullptr},
    };
    for (const auto& row : cases)
        EXPECT_EQ(tavrolin::nodeSharingKey(sample.tree, *row.node), row.other) << row.node->text();
}

// A node not yet added is checked at the place it would take.
TEST(NodeKeyClash, aPlaceNotYetTakenIsCheckedToo)
{
    ClashingTree sample;
    EXPECT_EQ(tavrolin::nodeWithKey(sample.tree, "inselwelt", 1, 0), sample.inselA);
    EXPECT_EQ(tavrolin::nodeWithKey(sample.tree, "Inselwelt", 1, 0, sample.inselA), sample.inselB);
    EXPECT_EQ(tavrolin::nodeWithKey(sample.tree, "Inselwelt", 1, 2), nullptr);
    // "Gruppe A0" at level 0 and index 0 is "Gruppe A000", no key of the tree.
    EXPECT_EQ(tavrolin::nodeWithKey(sample.tree, "Gruppe A0", 0, 0), nullptr);
    // Different levels can meet too: "A1" at level 0 and "A" at level 10, both at index 0.
    CatalogueNode* deep = sample.tree.addLastChild(nullptr, "Kette");
    for (int level = 1; level < 10; ++level)
        deep = sample.tree.addLastChild(deep, "Glied");
    CatalogueNode* a = sample.tree.addLastChild(deep, "A");
    EXPECT_EQ(tavrolin::nodeWithKey(sample.tree, "a1", 0, 0), a);
    // A run of backslashes names the same nested key as one.
    CatalogueNode* nested = sample.tree.addLastChild(nullptr, "Ordner\\Teil");
    EXPECT_EQ(tavrolin::nodeWithKey(sample.tree, "ordner\\\\teil", 0, 3), nested);
}

TEST(NodeKeyClash, freeNodeTextNumbersUntilTheKeyIsFree)
{
    ClashingTree sample;
    EXPECT_EQ(tavrolin::freeNodeText(sample.tree, "Neu", 1, 0), "Neu");
    EXPECT_EQ(tavrolin::freeNodeText(sample.tree, "Inselwelt", 1, 0), "Inselwelt (2)");
    sample.tree.addLastChild(nullptr, "Ablage");
    CatalogueNode* group = sample.tree.addLastChild(nullptr, "Andere");
    sample.tree.addLastChild(group, "Inselwelt (2)");
    EXPECT_EQ(tavrolin::freeNodeText(sample.tree, "Inselwelt", 1, 0), "Inselwelt (3)");
}
