// Paths as Windows writes them: a drive's root joined with a relative path that begins with a
// backslash gives two backslashes in a row, which must name the same entries everywhere.
#ifdef _WIN32

#include "InstallTestSupport.h"
#include "base/Errors.h"
#include "install/BlockCopy.h"
#include "install/FileSystem.h"
#include "support/TempDirTest.h"

#include <gtest/gtest.h>
#include <optional>
#include <random>

namespace tavrolin::install {
namespace {

namespace fs = std::filesystem;
using testing::readBytes;
using testing::writeBytes;

// Works in a fresh folder at the root of the drive of the temporary folder (C:\ as a rule),
// reached through the drive's root text "C:\".
class WindowsPathTest : public testing::TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        m_workingFolder.emplace();
        m_driveRoot = dir().root_name().string() + "\\";
        std::random_device random;
        m_name = "tavrolin-drive-test-" + std::to_string(random());
    }
    void TearDown() override
    {
        m_workingFolder.reset();
        std::error_code ignored;
        fs::remove_all(fs::path(m_driveRoot) / m_name, ignored);
        TempDirTest::TearDown();
    }

    // The drive's root text joined with "\<test folder>" and a further relative path.
    std::string onDrive(std::string_view relative) const
    {
        return joinPath(m_driveRoot, "\\" + m_name + std::string(relative));
    }
    fs::path real(const std::string& relative) const
    {
        return fs::path(m_driveRoot) / m_name / relative;
    }

    std::string m_driveRoot;
    std::string m_name;

private:
    std::optional<testing::WorkingFolderGuard> m_workingFolder;
};

TEST_F(WindowsPathTest, driveRootJoinedWithBackslashPath_namesTheSameEntries)
{
    ASSERT_EQ(onDrive("\\Maps").substr(0, 4), dir().root_name().string() + "\\\\");
    EXPECT_TRUE(folderExists(m_driveRoot));
    EXPECT_FALSE(fileExists(m_driveRoot));

    // A folder created where a backup run would create it is found under its plain path.
    ASSERT_NO_THROW(createFolder(onDrive("")));
    ASSERT_NO_THROW(createFolder(onDrive("\\Maps")));
    EXPECT_TRUE(fs::is_directory(real("Maps")));
    EXPECT_TRUE(folderExists(onDrive("\\Maps")));
    EXPECT_THROW(createFolder(onDrive("\\MAPS")), IoFailure);

    // A copy into and out of such paths.
    writeBytes(dir() / "Miss200.wld", "karte");
    BlockCopy copy;
    copy.copy((dir() / "Miss200.wld").string(), onDrive("\\Maps\\Miss200.wld"));
    EXPECT_EQ(readBytes(real("Maps/Miss200.wld")), "karte");
    EXPECT_TRUE(fileExists(onDrive("\\Maps\\Miss200.wld")));
    EXPECT_FALSE(folderExists(onDrive("\\Maps\\Miss200.wld")));
    copy.copy(onDrive("\\maps\\MISS200.WLD"), (dir() / "zurueck.wld").string());
    EXPECT_EQ(readBytes(dir() / "zurueck.wld"), "karte");
}

TEST_F(WindowsPathTest, workingFolderAtDriveRootAndRelativePaths)
{
    ASSERT_NO_THROW(createFolder(onDrive("")));
    setWorkingFolder(m_driveRoot);
    EXPECT_EQ(workingFolder(), m_driveRoot);

    // Relative paths, with backslashes, count from the working folder.
    setWorkingFolder(onDrive(""));
    createFolder("Missions");
    createFolder("Missions\\Neu");
    EXPECT_TRUE(fs::is_directory(real("Missions/Neu")));
    EXPECT_TRUE(folderExists("missions\\NEU"));
    writeBytes(real("Missions/Mis_0000.rtx"), "skript");
    EXPECT_TRUE(fileExists("Missions\\Mis_0000.rtx"));
    BlockCopy copy;
    copy.copy("Missions\\Mis_0000.rtx", "Missions\\Neu\\Mis_0000.rtx");
    EXPECT_EQ(readBytes(real("Missions/Neu/Mis_0000.rtx")), "skript");

    EXPECT_THROW(setWorkingFolder(onDrive("\\Fehlt")), IoFailure);
    EXPECT_TRUE(fs::equivalent(fs::path(workingFolder()), fs::path(m_driveRoot) / m_name));
}

} // namespace
} // namespace tavrolin::install

#endif
