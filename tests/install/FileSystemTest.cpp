/*
 * Checks the path and folder functions against real entries in a temporary folder. Files are put
 * there directly under one spelling and then looked up through backslash paths in another letter
 * case, so the tests give the same answers whether or not the file system itself tells case apart.
 * Some tests change the working folder, which belongs to the whole process, so the fixture holds a
 * guard around each test body.
 */
#include "install/FileSystem.h"

#include "InstallTestSupport.h"
#include "base/Errors.h"
#include "support/TempDirTest.h"

#include <gtest/gtest.h>
#include <optional>

namespace tavrolin::install {
namespace {

namespace fs = std::filesystem;
using testing::readBytes;
using testing::Separator;
using testing::writeBytes;

class FileSystemTest : public testing::TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        m_workingFolder.emplace();
    }
    void TearDown() override
    {
        // Reverse order of SetUp: the guard goes while the temporary folder is still there, since
        // a test may have made a folder inside it the working folder.
        m_workingFolder.reset();
        TempDirTest::TearDown();
    }
    // The test's folder text with a relative path in backslashes appended.
    std::string at(std::string_view relative) const { return joinPath(dir().string(), relative); }

private:
    // Optional so that its life runs from SetUp to TearDown; a plain member would be built before
    // the base SetUp and outlive the base TearDown.
    std::optional<testing::WorkingFolderGuard> m_workingFolder;
};

TEST_F(FileSystemTest, joinPathKeepsTheFolderTextAndTurnsBackslashesIntoSeparators)
{
    // A string rather than a char, because "S2" plus a char would be pointer arithmetic instead of
    // joining text.
    const std::string s(1, Separator);
    EXPECT_EQ(joinPath("S2", "\\Data\\Maps\\Miss200.wld"),
              "S2" + s + "Data" + s + "Maps" + s + "Miss200.wld");
    // Nothing is normalised: a folder that already ends in a separator gets a second one, and an
    // empty folder leaves the relative part with its leading separator.
    EXPECT_EQ(joinPath("Sicherung" + s, "\\Maps"), "Sicherung" + s + s + "Maps");
    EXPECT_EQ(joinPath("", "\\S2.exe"), s + "S2.exe");
}

TEST_F(FileSystemTest, doubledSeparatorNamesTheSameEntry)
{
    writeBytes(dir() / "Maps" / "Miss200.wld", "map");
    const std::string folderWithSeparator = dir().string() + Separator;
    EXPECT_TRUE(fileExists(joinPath(folderWithSeparator, "\\Maps\\Miss200.wld")));
    EXPECT_TRUE(folderExists(joinPath(folderWithSeparator, "\\Maps")));
}

TEST_F(FileSystemTest, existenceTestsTellFoldersFromFilesInAnyCase)
{
    writeBytes(dir() / "DATA" / "MAPS" / "MISS200.WLD", "map");
    struct Case {
        std::string relative;
        bool folder, file;
    };
    // Each row asks both questions, so a folder must fail as a file and the reverse; the last two
    // rows exist as neither.
    const Case cases[] = {
        {"\\DATA\\MAPS", true, false},
        {"\\Data\\Maps", true, false},
        {"\\data\\maps\\", true, false},
        {"\\Data\\Maps\\Miss200.wld", false, true},
        {"\\Data\\Maps\\Miss201.wld", false, false},
        {"\\Data\\Missions", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.relative);
        EXPECT_EQ(folderExists(at(c.relative)), c.folder);
        EXPECT_EQ(fileExists(at(c.relative)), c.file);
    }
    EXPECT_FALSE(folderExists(""));
    EXPECT_FALSE(fileExists(""));
}

#ifndef _WIN32
// On Windows the file system matches names without case itself and paths stay as given.
TEST_F(FileSystemTest, resolvePathFindsEachComponentInAnotherCase)
{
    writeBytes(dir() / "DATA" / "MAPS" / "MISS200.WLD", "map");
    writeBytes(dir() / "Both" / "maps" / "x", "");
    writeBytes(dir() / "Both" / "MAPS" / "x", "");
    writeBytes(dir() / "Both" / "Maps" / "x", "");
    writeBytes(dir() / "Two" / "maps" / "x", "");
    // Two has no exact "Maps", so byte order decides: 'A' (0x41) sorts before 'a' (0x61) and MAPS
    // wins, although maps was written first.
    writeBytes(dir() / "Two" / "MAPS" / "x", "");
    // A letter outside ASCII, so folding only A to Z would not find it.
    writeBytes(dir() / "ÄRGER.txt", "");
    const std::string d = dir().string();
    struct Case {
        std::string path, resolved;
    };
    const Case cases[] = {
        {d + "/DATA/MAPS/MISS200.WLD", d + "/DATA/MAPS/MISS200.WLD"},
        {d + "/Data/Maps/Miss200.wld", d + "/DATA/MAPS/MISS200.WLD"},
        // What does not exist keeps its case; below it nothing is looked up.
        {d + "/Data/Maps/Miss201.wld", d + "/DATA/MAPS/Miss201.wld"},
        {d + "/Data/Neu/Maps", d + "/DATA/Neu/Maps"},
        // Doubled separators collapse; a trailing one stays.
        {d + "//data///maps/", d + "/DATA/MAPS/"},
        // The exact name wins; among other cases the first in byte order.
        {d + "/Both/Maps", d + "/Both/Maps"},
        {d + "/Two/Maps", d + "/Two/MAPS"},
        {d + "/ärger.TXT", d + "/ÄRGER.txt"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(resolvePath(c.path), c.resolved) << c.path;

    // A relative path is looked up from the working folder and its result stays relative, without
    // the folder put in front.
    fs::current_path(dir());
    EXPECT_EQ(resolvePath("data/maps/miss200.wld"), "DATA/MAPS/MISS200.WLD");
    EXPECT_EQ(resolvePath("Sicherung/"), "Sicherung/");
}
#endif

TEST_F(FileSystemTest, createFolderMakesOneLevelWithTheGivenCase)
{
    createFolder(at("\\Sicherung"));
    EXPECT_EQ(testing::entryNames(dir()).count("Sicherung"), 1u);
    // Relative to the working folder.
    setWorkingFolder(at("\\Sicherung"));
    createFolder("Maps");
    EXPECT_TRUE(fs::is_directory(dir() / "Sicherung" / "Maps"));
}

TEST_F(FileSystemTest, createFolderFailsWhenItExistsInAnyCaseOrItsParentIsMissing)
{
    fs::create_directories(dir() / "DATA");
    writeBytes(dir() / "Datei", "x");
    // In turn: the exact name, another case of it, a file holding the name, and a parent that does
    // not exist.
    for (const std::string relative : {"\\DATA", "\\Data", "\\Datei", "\\Fehlt\\Maps"}) {
        SCOPED_TRACE(relative);
        // Caught by hand instead of with EXPECT_THROW, so that the failure's code can be checked
        // as well.
        try {
            createFolder(at(relative));
            ADD_FAILURE() << "created";
        } catch (const IoFailure& failure) {
            EXPECT_TRUE(failure.code());
        }
        EXPECT_NO_THROW(tryCreateFolder(at(relative)));
    }
    // A case-sensitive file system would show a wrongly created "Data" here as an entry beside
    // "DATA".
    EXPECT_EQ(testing::entryNames(dir()), (std::set<std::string>{"DATA", "Datei", "config"}));
    EXPECT_EQ(readBytes(dir() / "Datei"), "x");
}

TEST_F(FileSystemTest, setWorkingFolderEntersAFolderInAnyCaseAndRefusesMissingOnes)
{
    fs::create_directories(dir() / "Sicherung");
    setWorkingFolder(at("\\SICHERUNG"));
    // Compares the folders themselves, not their text, which may differ in case or by a link.
    EXPECT_TRUE(fs::equivalent(workingFolder(), dir() / "Sicherung"));

    EXPECT_THROW(setWorkingFolder(at("\\Fehlt")), IoFailure);
    EXPECT_THROW(setWorkingFolder(""), IoFailure);
    // The two refused calls must leave the earlier working folder in force.
    EXPECT_TRUE(fs::equivalent(workingFolder(), dir() / "Sicherung"));
}

} // namespace
} // namespace tavrolin::install
