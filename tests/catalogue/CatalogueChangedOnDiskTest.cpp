// A catalogue loaded from Campaigns.itm is not saved over changes that another program made to the
// file since: the save refuses, and saveOrRepeat loads the file anew and repeats the change there.
#include "base/Errors.h"
#include "catalogue/CatalogueFile.h"
#include "catalogue/CatalogueTree.h"
#include "support/ChildProcess.h"
#include "support/TempDirTest.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#ifndef _WIN32
#include <unistd.h>
#endif

using tavrolin::CatalogueNode;
using tavrolin::CatalogueTree;
namespace catalogue_file = tavrolin::catalogue_file;
namespace fs = std::filesystem;

namespace {

std::string readBytes(const std::string& path)
{
    std::ifstream in(fs::u8path(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(fs::u8path(path), std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::string outline(const CatalogueTree& tree)
{
    std::string text;
    tree.forEachInTreeOrder([&](CatalogueNode* node) {
        text += std::string(static_cast<size_t>(node->level()), '\t') + node->text() + "|";
        return true;
    });
    return text;
}

// Adds "Neu" as the last child of the first top-level node, as a command would.
bool addNew(CatalogueTree& tree)
{
    if (tree.topLevelCount() == 0)
        return false;
    tree.addLastChild(tree.topLevelNode(0), "Neu");
    return true;
}

class CatalogueChangedOnDiskTest : public tavrolin::testing::TempDirTest {
protected:
    std::string file() const { return catalogue_file::pathIn(dir().string()); }
};

} // namespace

// What another program does to the file between the load and the save, and whether the save
// must then refuse: only a file whose content differs from what was loaded is kept from it.
TEST_F(CatalogueChangedOnDiskTest, save_refusesOnlyWhenAnotherProgramChangedTheContent)
{
    const std::string loaded = "Gruppe\r\n\tAlt\r\n";
    const struct {
        const char* change;
        std::function<void(const std::string&)> apply;
        bool refused;
    } cases[] = {
        {"other content, other size",
         [](const std::string& f) { writeBytes(f, "Gruppe\r\n\tAlt\r\n\tB\r\n"); }, true},
        {"other content of the same size, the old time put back",
         [](const std::string& f) {
             const auto time = fs::last_write_time(fs::u8path(f));
             writeBytes(f, "Gruppe\r\n\tAlf\r\n");
             fs::last_write_time(fs::u8path(f), time);
         },
         true},
        {"the same content written again",
         [](const std::string& f) {
             writeBytes(f, "Gruppe\r\n\tAlt\r\n");
             fs::last_write_time(fs::u8path(f),
                                 fs::file_time_type::clock::now() + std::chrono::hours(1));
         },
         false},
        {"removed: nothing to lose", [](const std::string& f) { fs::remove(fs::u8path(f)); },
         false},
        {"nothing changed", [](const std::string&) {}, false},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.change);
        writeBytes(file(), loaded);
        CatalogueTree tree;
        catalogue_file::load(tree, file());
        addNew(tree);
        row.apply(file());
        const bool existed = fs::exists(fs::u8path(file()));
        const std::string before = existed ? readBytes(file()) : "";
        if (row.refused) {
            EXPECT_THROW(catalogue_file::save(tree, file()), catalogue_file::ChangedOnDisk);
            EXPECT_EQ(readBytes(file()), before);
        } else {
            EXPECT_NO_THROW(catalogue_file::save(tree, file()));
            EXPECT_EQ(readBytes(file()), "Gruppe\r\n\tAlt\r\n\tNeu\r\n");
            // The tree's own save is no change by another program.
            addNew(tree);
            EXPECT_NO_THROW(catalogue_file::save(tree, file()));
        }
    }
}

// A file that appears where the load found none is another program's too. A tree that never
// came from the file, as one made in memory, is written without a look at it.
TEST_F(CatalogueChangedOnDiskTest, save_refusesAFileThatAppearedSinceTheLoadFoundNone)
{
    CatalogueTree tree;
    EXPECT_THROW(catalogue_file::load(tree, file()), tavrolin::Error);
    tree.addLastChild(nullptr, "Erste");
    writeBytes(file(), "Fremd\r\n");
    EXPECT_THROW(catalogue_file::save(tree, file()), catalogue_file::ChangedOnDisk);
    EXPECT_EQ(readBytes(file()), "Fremd\r\n");

    CatalogueTree madeInMemory;
    madeInMemory.addLastChild(nullptr, "Eigene");
    catalogue_file::save(madeInMemory, file());
    EXPECT_EQ(readBytes(file()), "Eigene\r\n");
}

// saveOrRepeat loads the changed file and repeats the change on it where the repeat can; where it
// cannot, the tree is the file's, and the file stays as the other program left it.
TEST_F(CatalogueChangedOnDiskTest, saveOrRepeat_repeatsTheChangeOnTheReloadedTree)
{
    writeBytes(file(), "Gruppe\r\n");
    CatalogueTree tree;
    catalogue_file::load(tree, file());
    addNew(tree);
    EXPECT_EQ(catalogue_file::saveOrRepeat(tree, file(), [&] { return addNew(tree); }),
              catalogue_file::SaveOutcome::Saved);

    writeBytes(file(), "Gruppe\r\n\tNeu\r\n\tFremd\r\n");
    addNew(tree);
    EXPECT_EQ(catalogue_file::saveOrRepeat(tree, file(), [&] { return addNew(tree); }),
              catalogue_file::SaveOutcome::Repeated);
    EXPECT_EQ(readBytes(file()), "Gruppe\r\n\tNeu\r\n\tFremd\r\n\tNeu\r\n");
    EXPECT_EQ(outline(tree), "Gruppe|\tNeu|\tFremd|\tNeu|");

    writeBytes(file(), "");
    addNew(tree);
    EXPECT_EQ(catalogue_file::saveOrRepeat(tree, file(), [&] { return addNew(tree); }),
              catalogue_file::SaveOutcome::NotRepeated);
    EXPECT_EQ(readBytes(file()), "");
    EXPECT_EQ(outline(tree), "");
}

#ifndef _WIN32

// Two processes load the same catalogue and each adds a node, one after the other, as two windows
// of the program would: the second does not drop the first one's node, it repeats its own on it.
TEST_F(CatalogueChangedOnDiskTest, twoProcesses_eachAddANode_bothNodesAreKept)
{
    writeBytes(file(), "Gruppe\r\n");
    int loaded[2][2];
    int go[2][2];
    for (auto* pipes : {loaded[0], loaded[1], go[0], go[1]})
        ASSERT_EQ(pipe(pipes), 0);
    const auto process = [&](int which, const std::string& text) {
        return [&, which, text] {
            CatalogueTree tree;
            catalogue_file::load(tree, file());
            char byte = 1;
            if (write(loaded[which][1], &byte, 1) != 1 || read(go[which][0], &byte, 1) != 1)
                return 90;
            const auto add = [&] {
                tree.addLastChild(tree.topLevelNode(0), text);
                return true;
            };
            add();
            const auto outcome = catalogue_file::saveOrRepeat(tree, file(), add);
            return outcome == catalogue_file::SaveOutcome::Repeated ? 1 : 0;
        };
    };
    const pid_t first = tavrolin::testing::startChild(process(0, "Von A"), 60);
    const pid_t second = tavrolin::testing::startChild(process(1, "Von B"), 60);
    char byte = 0;
    ASSERT_EQ(read(loaded[0][0], &byte, 1), 1);
    ASSERT_EQ(read(loaded[1][0], &byte, 1), 1);
    ASSERT_EQ(write(go[0][1], &byte, 1), 1);
    const auto firstEnd = tavrolin::testing::waitForChild(first);
    ASSERT_EQ(write(go[1][1], &byte, 1), 1);
    const auto secondEnd = tavrolin::testing::waitForChild(second);

    EXPECT_EQ(firstEnd.exitCode, 0) << firstEnd.describe();   // saved straight away
    EXPECT_EQ(secondEnd.exitCode, 1) << secondEnd.describe(); // found A's save and repeated
    EXPECT_EQ(readBytes(file()), "Gruppe\r\n\tVon A\r\n\tVon B\r\n");
}

#endif
