/*
 * Checks how a catalogue tree is written to Campaigns.itm and read back, and what remains of the
 * tree and the file when either fails. The tests put exact bytes into a test folder, call load or
 * save, and compare the tree through its outline, the file byte for byte and the folder by its
 * entries, where a leftover temporary file would show. Failures are compared by their full
 * message. Cases that could hang, or that need tight limits on memory, stack or file size, run in
 * a child process that reports its result through the exit code.
 */
#include "catalogue/CatalogueFile.h"

#include "base/Errors.h"
#include "base/PlatformFile.h"
#include "catalogue/CatalogueTree.h"
#include "support/ChildProcess.h"
#include "support/TempDirTest.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;
using tavrolin::CatalogueNode;
using tavrolin::CatalogueTree;
using tavrolin::Error;
namespace catalogue_file = tavrolin::catalogue_file;

namespace {

// Binary mode keeps CR and LF as given on Windows too. A failed assertion here leaves only this
// helper; the calling test goes on, though it is marked as failed.
void writeBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    ASSERT_TRUE(out.good()) << path;
}

// A missing file reads as "", just like an empty one, so a test that must tell them apart also
// asks whether the file exists.
std::string readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The tree as "level text" lines in tree order; this fixes the whole structure.
std::vector<std::string> outline(const CatalogueTree& tree)
{
    std::vector<std::string> lines;
    tree.forEachInTreeOrder([&lines](CatalogueNode* node) {
        // A node without text gives its level and a blank, as in "0 ".
        lines.push_back(std::to_string(node->level()) + " " + node->text());
        return true;
    });
    return lines;
}

// Lists names without going into subfolders. The tests expect "config" beside the catalogue,
// although none of them creates it.
std::set<std::string> entriesOf(const fs::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// The message of the Error that action throws, or "" when it throws none.
template <typename Action> std::string errorOf(Action action)
{
    // Catches nothing but Error, so an exception of another type passes through and fails the test
    // instead of being taken for a message.
    try {
        action();
    } catch (const Error& error) {
        return error.what();
    }
    return "";
}

// A fixture in tests/data/catalogue. Where the environment does not name the folder, it is looked
// for beside this source file, whose name may be relative to the build folder, and then above
// the working folder.
std::string fixturePath(const std::string& name)
{
    // A folder named by the environment is used without a look whether the file is there.
    if (const char* data = std::getenv("TAVROLIN_TEST_DATA"))
        return (fs::path(data) / "catalogue" / name).string();
    const fs::path relative = fs::path("catalogue") / name;
    // Two parents up from tests/catalogue/ and this file's name is tests, so this gives
    // tests/data.
    const fs::path besideSource = fs::path(__FILE__).parent_path().parent_path() / "data";
    if (fs::exists(besideSource / relative))
        return (besideSource / relative).string();
    // The climb ends at the root, which has no relative path left.
    for (fs::path folder = fs::current_path(); folder.has_relative_path();
         folder = folder.parent_path()) {
        if (fs::exists(folder / "tests" / "data" / relative))
            return (folder / "tests" / "data" / relative).string();
    }
    // Nothing was found: the path returned does not exist, reads as empty, and the test stops at
    // its check for an empty fixture.
    return (besideSource / relative).string();
}

// The level is the number of leading blanks and tabs of the refused line, and the text is what
// follows them: "\t\t\tTief" gives 3 and "Tief".
std::string invalidLevel(int level, const std::string& text)
{
    return "Ungültige Ebene (" + std::to_string(level) + ") für Eintrag \"" + text + "\"";
}

// A with children B (child D) and C, then E.
void addSample(CatalogueTree& tree)
{
    // In tree order this is A, B, D, C, E at levels 0, 1, 2, 1, 0: C is added after D but beside
    // B. Tests that check for an untouched tree count on these five nodes.
    CatalogueNode* a = tree.addLastChild(nullptr, "A");
    CatalogueNode* b = tree.addLastChild(a, "B");
    tree.addLastChild(b, "D");
    tree.addLastChild(a, "C");
    tree.addLastSibling(a, "E");
}

class CatalogueFileTest : public tavrolin::testing::TempDirTest {
protected:
    std::string catalogue() const { return catalogue_file::pathIn(dir().string()); }
};

} // namespace

TEST_F(CatalogueFileTest, save_writesOneTabIndentedCrlfLinePerNodeInTreeOrder)
{
    CatalogueTree tree;
    addSample(tree);
    // Without a sibling to go by, the node goes to the end of the top level.
    tree.addLastSibling(nullptr, "Größe €");
    catalogue_file::save(tree, catalogue());
    EXPECT_EQ(readBytes(catalogue()), "A\r\n\tB\r\n\t\tD\r\n\tC\r\nE\r\nGr\xF6\xDF"
                                      "e \x80\r\n");
    // No temporary file may stay behind beside the catalogue.
    EXPECT_EQ(entriesOf(dir()), (std::set<std::string>{"Campaigns.itm", "config"}));
}

TEST_F(CatalogueFileTest, save_emptyTreeGivesEmptyFile)
{
    // The old line must be gone afterwards: an empty tree still replaces the file and does not
    // skip the write.
    writeBytes(catalogue(), "Alt\r\n");
    CatalogueTree tree;
    catalogue_file::save(tree, catalogue());
    EXPECT_TRUE(fs::exists(catalogue()));
    EXPECT_EQ(fs::file_size(catalogue()), 0u);
}

TEST_F(CatalogueFileTest, load_followsTheLineAndLevelRules)
{
    struct Case {
        const char* name;
        std::string content;
        std::vector<std::string> expected;
    };
    // The level is the count of leading blanks and tabs, each worth one, so " \tC" is at level 2;
    // the first line is level 0 whatever its indent. CR LF is one line end, but in "A\n\rB\n" the
    // LF ends A and the CR ends an empty line, which gives a node without text. The explicit
    // length 11 keeps the bytes behind the zero byte in the test content.
    const Case cases[] = {
        {"empty file", "", {}},
        {"CR LF", "A\r\n\tB\r\nC\r\n", {"0 A", "1 B", "0 C"}},
        {"CR alone", "A\r\tB\rC\r", {"0 A", "1 B", "0 C"}},
        {"LF alone", "A\n\tB\nC\n", {"0 A", "1 B", "0 C"}},
        {"LF CR ends two lines", "A\n\rB\n", {"0 A", "0 ", "0 B"}},
        {"two line ends at the end", "A\r\n\r\n", {"0 A", "0 "}},
        {"last line without line end", "A\r\n\tB", {"0 A", "1 B"}},
        {"byte 0 ends the content", std::string("A\r\n\tB\0\r\nC\r\n", 11), {"0 A", "1 B"}},
        {"blanks and tabs in any mix count as levels",
         "A\r\n B\r\n \tC\r\n\t D\r\n\t\t\tE\r\n",
         {"0 A", "1 B", "2 C", "2 D", "3 E"}},
        {"indented first line is top-level", "\t\tA\r\n\tB\r\n", {"0 A", "1 B"}},
        {"blanks-only line is an empty node at its level",
         "A\r\n\tB\r\n  \r\n",
         {"0 A", "1 B", "2 "}},
        {"empty line is an empty top-level node",
         "A\r\n\tB\r\n\r\n\tC\r\n",
         {"0 A", "1 B", "0 ", "1 C"}},
        {"going up several levels",
         "A\r\n\tB\r\n\t\tC\r\n\t\t\tD\r\n\tE\r\nF\r\n\tG\r\n",
         {"0 A", "1 B", "2 C", "3 D", "1 E", "0 F", "1 G"}},
        {"text kept exactly", "A b\tc  \r\n", {"0 A b\tc  "}},
        {"equal texts, also as siblings", "A\r\nA\r\n\tA\r\n\tA\r\n", {"0 A", "0 A", "1 A", "1 A"}},
        {"Windows-1252 text",
         "Gr\xF6\xDF"
         "e \x80\r\n",
         {"0 Größe €"}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        writeBytes(catalogue(), testCase.content);
        CatalogueTree tree;
        // This node must vanish, since load replaces the tree and does not add to it.
        tree.addLastChild(nullptr, "vorher");
        catalogue_file::load(tree, catalogue());
        EXPECT_EQ(outline(tree), testCase.expected);
        EXPECT_EQ(tree.nodeCount(), static_cast<int>(testCase.expected.size()));
    }
    // A load that succeeds makes no backup.
    EXPECT_FALSE(fs::exists(catalogue() + ".bak"));
}

// The file is read in blocks of 1 MiB: a line, a CR LF or a byte 0 that straddles the border of
// two blocks reads as anywhere else.
TEST_F(CatalogueFileTest, load_linesAcrossTheBlockBorderReadAsAnywhere)
{
    const size_t border = tavrolin::platform_file::ReadBlockBytes;
    // The lengths move the line end over the border: at border - 3 the tab before B is the last
    // byte of the first block, at border - 1 the CR is last and its LF opens the next block, and
    // at border + 1 the long text itself is cut.
    for (size_t lineLength = border - 3; lineLength <= border + 1; ++lineLength) {
        SCOPED_TRACE(lineLength);
        const std::string longText(lineLength, 'x');
        writeBytes(catalogue(), longText + "\r\n\tB\r\n" + std::string(1, '\0') + "C\r\n");
        CatalogueTree tree;
        catalogue_file::load(tree, catalogue());
        EXPECT_EQ(outline(tree), (std::vector<std::string>{"0 " + longText, "1 B"}));
    }
}

TEST_F(CatalogueFileTest, load_unopenableFileKeepsTheTree)
{
    fs::create_directory(dir() / "Ordner");
    // One path does not exist and the other is a folder. Both must fail before the tree is
    // emptied, so its five nodes are still there.
    for (const std::string& path : {catalogue(), path("Ordner")}) {
        SCOPED_TRACE(path);
        CatalogueTree tree;
        addSample(tree);
        EXPECT_EQ(errorOf([&] { catalogue_file::load(tree, path); }),
                  "Datei " + path + " kann nicht geöffnet werden");
        EXPECT_EQ(tree.nodeCount(), 5);
    }
}

TEST_F(CatalogueFileTest, load_lineTooDeepKeepsNodesReadSoFarAndBacksUpTheFile)
{
    struct Case {
        const char* name;
        std::string content;
        std::string message;
        std::vector<std::string> kept;
    };
    // A line may be at most one level deeper than the one before it. After B at level 1, three
    // tabs ask for level 3 where 2 is the deepest allowed. In the second case the limit counts
    // from the level 0 that A was given, not from its two blanks, so the two tabs before B are one
    // too many.
    const Case cases[] = {
        {"two levels deeper",
         "A\r\n\tB\r\n\t\t\tTief \xE4\r\nC\r\n\tD\r\n",
         invalidLevel(3, "Tief ä"),
         {"0 A", "1 B"}},
        {"indented first line counts as level 0",
         "  A\r\n\t\tB\r\nC\r\n",
         invalidLevel(2, "B"),
         {"0 A"}},
        {"blanks and tabs mixed", "A\r\n \t X \r\n", invalidLevel(3, "X "), {"0 A"}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        writeBytes(catalogue(), testCase.content);
        // An older backup is overwritten, so the .bak file holds the content that this load failed
        // on.
        writeBytes(catalogue() + ".bak", "ältere Sicherung");
        CatalogueTree tree;
        EXPECT_EQ(errorOf([&] { catalogue_file::load(tree, catalogue()); }), testCase.message);
        // The nodes before the refused line stay, and nothing after it is read, not even the valid
        // line C.
        EXPECT_EQ(outline(tree), testCase.kept);
        EXPECT_EQ(readBytes(catalogue() + ".bak"), testCase.content);
        EXPECT_EQ(readBytes(catalogue()), testCase.content);
    }
}

TEST_F(CatalogueFileTest, saveThenLoad_roundTrip)
{
    CatalogueTree original;
    addSample(original);
    CatalogueNode* group = original.addLastSibling(nullptr, "Alternative Kampagnen");
    // The empty text is saved as a line with just a tab, which must come back as an empty node at
    // level 1. The two equal siblings after it show that the child stays with the first of them,
    // and "Ende " keeps its trailing blank.
    original.addLastChild(group, "");
    CatalogueNode* twin = original.addLastChild(group, "Zwilling");
    original.addLastChild(group, "Zwilling");
    original.addLastChild(original.addLastChild(twin, "Größe € „1“"), "Ende ");
    catalogue_file::save(original, catalogue());

    CatalogueTree loaded;
    catalogue_file::load(loaded, catalogue());
    EXPECT_EQ(outline(loaded), outline(original));
}

TEST_F(CatalogueFileTest, textWithLeadingBlanksMovesDownOnReload)
{
    CatalogueTree tree;
    CatalogueNode* a = tree.addLastChild(nullptr, "A");
    tree.addLastSibling(a, " B");
    // The file cannot tell a blank in the text from indentation: " B" is written at level 0 and
    // read back at level 1 as "B".
    catalogue_file::save(tree, catalogue());
    catalogue_file::load(tree, catalogue());
    EXPECT_EQ(outline(tree), (std::vector<std::string>{"0 A", "1 B"}));

    tree.addLastChild(tree.topLevelNode(0), "  C");
    // The node is at level 1, so its line is one tab and two blanks, which reads as level 3. The
    // line before it, B, is at level 1, so the load refuses it.
    catalogue_file::save(tree, catalogue());
    EXPECT_EQ(errorOf([&] { catalogue_file::load(tree, catalogue()); }), invalidLevel(3, "C"));
}

TEST_F(CatalogueFileTest, everyByteFileRoundTripsByteForByte)
{
    const std::string fixture = readBytes(fixturePath("all-bytes.itm"));
    ASSERT_FALSE(fixture.empty());
    // Checks the fixture itself, so that the round trip below cannot pass with some byte missing.
    // CR and LF are left out because they end lines and never belong to a text.
    for (int byte = 0x01; byte <= 0xFF; ++byte) {
        if (byte != '\r' && byte != '\n') {
            EXPECT_NE(fixture.find(static_cast<char>(byte)), std::string::npos) << byte;
        }
    }

    CatalogueTree tree;
    catalogue_file::load(tree, fixturePath("all-bytes.itm"));
    EXPECT_EQ(tree.nodeByAbsoluteIndex(5)->level(), 2);
    // Byte 0x81 has no character in Windows-1252 and is read as the control U+0081, which lets it
    // be written back as the same byte.
    const std::string bytes80To83 = "Zeile 3: €\u0081‚ƒ";
    EXPECT_EQ(tree.nodeByAbsoluteIndex(5)->text().substr(0, bytes80To83.size()), bytes80To83);
    catalogue_file::save(tree, catalogue());
    EXPECT_EQ(readBytes(catalogue()), fixture);
}

TEST_F(CatalogueFileTest, otherLineEndsBecomeCrlfOnSave)
{
    // The last two bytes are two line ends: LF ends C and CR ends an empty line. That makes a
    // fourth node, saved as a bare CR LF.
    writeBytes(catalogue(), "A\r\tB\nC\n\r");
    CatalogueTree tree;
    catalogue_file::load(tree, catalogue());
    catalogue_file::save(tree, catalogue());
    EXPECT_EQ(readBytes(catalogue()), "A\r\n\tB\r\nC\r\n\r\n");
}

TEST_F(CatalogueFileTest, pathIn_joinsTheDirectoryUnchanged)
{
#ifdef _WIN32
    EXPECT_EQ(catalogue_file::pathIn("C:\\Spiele"), "C:\\Spiele\\Campaigns.itm");
    EXPECT_EQ(catalogue_file::pathIn("C:\\Spiele\\"), "C:\\Spiele\\\\Campaigns.itm");
    const std::string withTrailingSeparator = dir().string() + "\\";
#else
    EXPECT_EQ(catalogue_file::pathIn("/home/s2"), "/home/s2/Campaigns.itm");
    EXPECT_EQ(catalogue_file::pathIn("/home/s2/"), "/home/s2//Campaigns.itm");
    const std::string withTrailingSeparator = dir().string() + "/";
#endif
    // The doubled separator names the same file.
    CatalogueTree tree;
    addSample(tree);
    catalogue_file::save(tree, catalogue_file::pathIn(withTrailingSeparator));
    CatalogueTree loaded;
    catalogue_file::load(loaded, catalogue());
    EXPECT_EQ(outline(loaded), outline(tree));
    catalogue_file::load(loaded, catalogue_file::pathIn(withTrailingSeparator));
    EXPECT_EQ(outline(loaded), outline(tree));
}

TEST_F(CatalogueFileTest, save_unwritablePlaceKeepsOldFileAndLeavesNoTemporary)
{
    writeBytes(path("Datei"), "kein Ordner");
    // Here the target itself is a folder, and one with content, so a save that cleared it away to
    // make room would be noticed below.
    fs::create_directories(dir() / "Ordner" / "Campaigns.itm" / "Inhalt");
    const std::string cases[] = {
        catalogue_file::pathIn(path("fehlt")),  // missing folder
        catalogue_file::pathIn(path("Datei")),  // parent is a file
        catalogue_file::pathIn(path("Ordner")), // target is a folder
    };
    CatalogueTree tree;
    addSample(tree);
    for (const auto& target : cases) {
        SCOPED_TRACE(target);
        const auto before = entriesOf(dir());
        EXPECT_EQ(errorOf([&] { catalogue_file::save(tree, target); }),
                  "Datei " + target + " kann nicht erstellt werden");
        // A failed save leaves the folder's entries as they were, with no half-written file among
        // them.
        EXPECT_EQ(entriesOf(dir()), before);
    }
    EXPECT_EQ(entriesOf(dir() / "Ordner"), std::set<std::string>{"Campaigns.itm"});
    EXPECT_TRUE(fs::is_directory(dir() / "Ordner" / "Campaigns.itm" / "Inhalt"));
    EXPECT_EQ(readBytes(path("Datei")), "kein Ordner");
}

#ifdef _WIN32
TEST_F(CatalogueFileTest, save_readOnlyFileKeepsOldFile)
{
    CatalogueTree tree;
    addSample(tree);
    writeBytes(catalogue(), "Alt\r\n");
    // Without owner write permission, Windows gives the file its read-only attribute.
    fs::permissions(catalogue(), fs::perms::owner_read, fs::perm_options::replace);
    EXPECT_EQ(errorOf([&] { catalogue_file::save(tree, catalogue()); }),
              "Datei " + catalogue() + " kann nicht erstellt werden");
    fs::permissions(catalogue(), fs::perms::owner_all, fs::perm_options::replace);
    EXPECT_EQ(readBytes(catalogue()), "Alt\r\n");
    EXPECT_EQ(entriesOf(dir()), (std::set<std::string>{"Campaigns.itm", "config"}));
}

// Another program may hold the catalogue open for a moment: a second Tavrolin reading it, a
// virus scanner, an indexer. Reading and saving wait that moment out instead of failing.
TEST_F(CatalogueFileTest, fileHeldBrieflyByAnotherProgram_isLoadedAndSavedAfterTheHold)
{
    struct Hold {
        const char* name;
        DWORD access;
        DWORD sharing;
    };
    // The sharing value says what others may do while the handle is open, and 0 shuts out every
    // other open. The first hold lets readers and writers in but does not share deletion, so the
    // file cannot be renamed or replaced until the handle closes.
    const Hold holds[] = {
        {"opened for reading, shared with readers and writers, as Qt and most editors read",
         GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE},
        {"opened by a reader that shares nothing", GENERIC_READ, 0},
        {"opened for writing, shared with nobody", GENERIC_WRITE, 0},
    };
    for (const Hold& hold : holds) {
        SCOPED_TRACE(hold.name);
        CatalogueTree tree;
        addSample(tree);
        catalogue_file::save(tree, catalogue());
        const std::wstring file = fs::path(catalogue()).wstring();

        const auto holdFor = [&](std::chrono::milliseconds time) {
            // The file is opened here and not in the thread, so the hold is certain to exist
            // before the load or save starts; the thread only waits and closes it.
            const HANDLE held = CreateFileW(file.c_str(), hold.access, hold.sharing, nullptr,
                                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
            EXPECT_NE(held, INVALID_HANDLE_VALUE);
            return std::thread([held, time] {
                std::this_thread::sleep_for(time);
                CloseHandle(held);
            });
        };
        std::thread releaser = holdFor(std::chrono::milliseconds(300));
        CatalogueTree loaded;
        // A reader that shares with readers is no hold for another reader.
        EXPECT_NO_THROW(catalogue_file::load(loaded, catalogue()));
        EXPECT_EQ(outline(loaded), outline(tree));
        // The thread must be joined before the next hold is assigned to it, because assigning over
        // a running std::thread ends the program.
        releaser.join();

        releaser = holdFor(std::chrono::milliseconds(300));
        // Top-level node 1 is E, so F becomes the last line of the file.
        tree.addLastSibling(tree.topLevelNode(1), "F");
        EXPECT_NO_THROW(catalogue_file::save(tree, catalogue()));
        releaser.join();
        EXPECT_EQ(readBytes(catalogue()), "A\r\n\tB\r\n\t\tD\r\n\tC\r\nE\r\nF\r\n");
        EXPECT_EQ(entriesOf(dir()), (std::set<std::string>{"Campaigns.itm", "config"}));
    }
}

// A hold that lasts is reported after the wait, and the file stays as it was.
TEST_F(CatalogueFileTest, fileHeldLongerByAnotherProgram_isReportedAndKept)
{
    CatalogueTree tree;
    addSample(tree);
    writeBytes(catalogue(), "Alt\r\n");
    // Sharing 0 blocks both calls below for as long as the handle is open. It is closed before the
    // file is compared, since readBytes could not open it either.
    const HANDLE held = CreateFileW(fs::path(catalogue()).wstring().c_str(), GENERIC_READ, 0,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_EQ(errorOf([&] { catalogue_file::save(tree, catalogue()); }),
              "Datei " + catalogue() + " kann nicht erstellt werden");
    CatalogueTree loaded;
    EXPECT_EQ(errorOf([&] { catalogue_file::load(loaded, catalogue()); }),
              "Datei " + catalogue() + " kann nicht geöffnet werden");
    CloseHandle(held);
    EXPECT_EQ(readBytes(catalogue()), "Alt\r\n");
    EXPECT_EQ(entriesOf(dir()), (std::set<std::string>{"Campaigns.itm", "config"}));
}
#endif

#ifndef _WIN32

TEST_F(CatalogueFileTest, save_shortWriteKeepsOldFileByteForByte)
{
    const std::string old = "Alt\r\n\tNoch da \xE4\r\n";
    writeBytes(catalogue(), old);
    CatalogueTree tree;
    // 100 groups with 20 rows each make 2100 nodes, and the rows alone take more than 120,000
    // bytes, far above the limit of 4096.
    for (int group = 0; group < 100; ++group) {
        CatalogueNode* node = tree.addLastChild(nullptr, "Gruppe " + std::to_string(group));
        for (int row = 0; row < 20; ++row)
            tree.addLastChild(node, std::string(60, 'x') + std::to_string(row));
    }

    // The child writes under a file size limit of 4 KiB, so the write falls short on the disk.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Going over the limit raises SIGXFSZ, which would kill the child. With the signal
        // ignored, the write fails with an error that save has to report.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{4096, 4096};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
            _exit(3);
        const std::string message = errorOf([&] { catalogue_file::save(tree, catalogue()); });
        // _exit ends the child at once, so the test's cleanup runs in the parent alone and the
        // folder is still there for the checks below. Exit code 3 above means that the limit could
        // not be set.
        _exit(message == "Datei " + catalogue() + " kann nicht erstellt werden" ? 0
              : message.empty()                                                 ? 1
                                                                                : 2);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: save reported success, 2: wrong message";
    EXPECT_EQ(readBytes(catalogue()), old);
    EXPECT_EQ(entriesOf(dir()), (std::set<std::string>{"Campaigns.itm", "config"}));

    // Without the limit the same tree is written in full.
    catalogue_file::save(tree, catalogue());
    CatalogueTree loaded;
    catalogue_file::load(loaded, catalogue());
    EXPECT_EQ(loaded.nodeCount(), 2100);
}

TEST_F(CatalogueFileTest, save_readOnlyFolderOrFileKeepsOldFile)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root writes regardless of permissions";
    CatalogueTree tree;
    addSample(tree);
    writeBytes(catalogue(), "Alt\r\n");

    // The folder is still writable, so renaming a new file over this one would be permitted; the
    // refusal has to come from the permissions of the file itself.
    fs::permissions(catalogue(), fs::perms::owner_read, fs::perm_options::replace);
    EXPECT_EQ(errorOf([&] { catalogue_file::save(tree, catalogue()); }),
              "Datei " + catalogue() + " kann nicht erstellt werden");
    EXPECT_EQ(readBytes(catalogue()), "Alt\r\n");

    fs::permissions(catalogue(), fs::perms::owner_read | fs::perms::owner_write,
                    fs::perm_options::replace);
    // Now the file is writable but the folder takes no new entries. The save must fail here too,
    // and not fall back to writing over the old file.
    fs::permissions(dir(), fs::perms::owner_read | fs::perms::owner_exec,
                    fs::perm_options::replace);
    EXPECT_EQ(errorOf([&] { catalogue_file::save(tree, catalogue()); }),
              "Datei " + catalogue() + " kann nicht erstellt werden");
    // Given back before the test ends, because removing the folder's entries needs write
    // permission on it. The checks above do not stop the test, so this line is reached even when
    // they fail.
    fs::permissions(dir(), fs::perms::owner_all, fs::perm_options::replace);
    EXPECT_EQ(readBytes(catalogue()), "Alt\r\n");
    EXPECT_EQ(entriesOf(dir()), (std::set<std::string>{"Campaigns.itm", "config"}));
}

TEST_F(CatalogueFileTest, save_keepsPermissionsAndReplacesThroughLink)
{
    fs::create_directory(dir() / "echt");
    const std::string real = catalogue_file::pathIn(path("echt"));
    writeBytes(real, "Alt\r\n");
    // Group may read and others may not, a mode that a newly made file would hardly have by
    // chance, so the check below shows that it was carried over.
    fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read,
                    fs::perm_options::replace);
    fs::create_symlink(real, catalogue());

    CatalogueTree tree;
    addSample(tree);
    catalogue_file::save(tree, catalogue());
    // The link must remain a link: the new content goes to the file it points to, and no temporary
    // file may stay in that folder.
    EXPECT_TRUE(fs::is_symlink(catalogue()));
    EXPECT_EQ(readBytes(real), "A\r\n\tB\r\n\t\tD\r\n\tC\r\nE\r\n");
    EXPECT_EQ(fs::status(real).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(entriesOf(dir() / "echt"), std::set<std::string>{"Campaigns.itm"});
}

// What is no catalogue file is refused as unopenable, without waiting for a writer or reading
// without end: the tree keeps its nodes. A hang ends the child after 20 seconds.
TEST_F(CatalogueFileTest, load_refusesWhatIsNoRegularFileOrTooLarge)
{
    // Opening a pipe for reading normally blocks until a writer comes, and /dev/zero never reaches
    // an end, so either could hang a load that does not look at the kind of file first.
    ASSERT_EQ(mkfifo(path("Rohr").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", path("Null"));
    {
        // Sparse: above the limit without taking room on the disk.
        std::ofstream big(path("Riesig"), std::ios::binary);
    }
    // One byte above the limit is the smallest size that must be refused.
    fs::resize_file(path("Riesig"), catalogue_file::kMaxFileBytes + 1);
    for (const std::string& target : {path("Rohr"), path("Null"), path("Riesig")}) {
        SCOPED_TRACE(target);
        const auto end = tavrolin::testing::runInChild(
            [&] {
                CatalogueTree tree;
                addSample(tree);
                const std::string message = errorOf([&] { catalogue_file::load(tree, target); });
                if (message != "Datei " + target + " kann nicht geöffnet werden")
                    return 1;
                return tree.nodeCount() == 5 ? 0 : 2;
            },
            20);
        EXPECT_TRUE(end.succeeded()) << end.describe() << " (1: wrong message, 2: tree changed)";
    }
    EXPECT_FALSE(fs::exists(path("Rohr.bak")));
}

namespace {

// Bytes of address space that the process has now.
size_t addressSpaceInUse()
{
    // The first number in statm is the total size of the address space in pages.
    std::ifstream statm("/proc/self/statm");
    size_t pages = 0;
    statm >> pages;
    return pages * static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

// Runs work in a child whose address space may grow by headroom bytes only.
tavrolin::testing::ChildEnd withLittleMemory(size_t headroom, const std::function<int()>& work)
{
    return tavrolin::testing::runInChild(
        [&] {
            // Measured inside the child, so the headroom comes on top of what the process already
            // uses. The limit applies to the child alone, and the parent keeps its memory.
            const rlim_t limit = addressSpaceInUse() + headroom;
            const rlimit memory{limit, limit};
            if (setrlimit(RLIMIT_AS, &memory) != 0)
                return 90;
            return work();
        },
        60);
}

} // namespace

// When the memory runs out, load reports the file as unopenable, also where it runs out in the
// middle of the nodes; nothing else escapes. Then the tree is empty and the file is kept in
// Campaigns.itm.bak, since the next save would write the empty tree.
TEST_F(CatalogueFileTest, load_outOfMemoryIsTheUnopenableError)
{
    // Content that fits, nodes that do not: 24 MB of one-letter lines, two million nodes.
    std::string manyLines;
    // Every seventh line, beginning with the first, is a group and the others are its children. No
    // line breaks the level rule, so the load can fail for lack of memory only. In all this is
    // about 21 MB, well within the 64 MiB of headroom.
    for (int line = 0; line < 2000000; ++line)
        manyLines += line % 7 == 0 ? "Gruppe\r\n" : "\tKampagne\r\n";
    writeBytes(catalogue(), manyLines);
    // Content that does not fit: 200 MB (sparse, so it takes no room on the disk).
    {
        std::ofstream huge(path("Gross.itm"), std::ios::binary);
    }
    fs::resize_file(path("Gross.itm"), 200u << 20);

    struct Case {
        const char* name;
        std::string file;
        int nodesAfter;
    };
    // The large content fails before the tree is touched, so the five sample nodes stay. The many
    // lines fail while nodes are being made, when the old ones are already gone, and the tree ends
    // up empty.
    for (const Case& testCase : {Case{"content", path("Gross.itm"), 5},
                                 Case{"nodes", catalogue(), 0}}) {
        SCOPED_TRACE(testCase.name);
        const auto end = withLittleMemory(64u << 20, [&] {
            CatalogueTree tree;
            addSample(tree);
            const std::string message =
                errorOf([&] { catalogue_file::load(tree, testCase.file); });
            if (message != "Datei " + testCase.file + " kann nicht geöffnet werden")
                return 1;
            return tree.nodeCount() == testCase.nodesAfter ? 0 : 2;
        });
        EXPECT_TRUE(end.succeeded()) << end.describe() << " (1: wrong message, 2: wrong tree)";
    }
    // A backup is made in the case that emptied the tree. Where the tree was kept, as with
    // Gross.itm, there is none.
    EXPECT_EQ(readBytes(catalogue() + ".bak"), manyLines);
    EXPECT_FALSE(fs::exists(path("Gross.itm.bak")));
}

// Loading and saving follow a catalogue of 2,000 levels on a 64 KB stack.
TEST_F(CatalogueFileTest, deepCatalogueLoadsAndSavesOnASmallStack)
{
    constexpr int Depth = 2000;
    std::string content;
    // Each line is one level deeper than the last, the steepest descent the format allows.
    for (int level = 0; level < Depth; ++level)
        content += std::string(static_cast<size_t>(level), '\t') + "Ebene\r\n";
    writeBytes(catalogue(), content);
    const auto end = tavrolin::testing::runInChild(
        [&] {
            // 64 KB for 2,000 levels leaves about 32 bytes a level, too little for a function that
            // calls itself once per level.
            return tavrolin::testing::onSmallStack(64 * 1024, [&] {
                CatalogueTree tree;
                catalogue_file::load(tree, catalogue());
                if (tree.nodeCount() != Depth)
                    return 1;
                catalogue_file::save(tree, catalogue());
                return 0;
            });
        },
        60);
    EXPECT_TRUE(end.succeeded()) << end.describe();
    EXPECT_EQ(readBytes(catalogue()), content);
}

#endif
