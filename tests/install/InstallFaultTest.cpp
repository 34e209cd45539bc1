// Installs that are killed at a random moment, and installs onto a full disk. Both run real
// installs on real files; Linux only, since they fork, kill and mount.
#ifndef _WIN32

#include "install/InstallRun.h"

#include "FakeInstallDialog.h"
#include "InstallTestSupport.h"
#include "base/Errors.h"
#include "catalogue/CatalogueFile.h"
#include "catalogue/CatalogueSession.h"
#include "catalogue/CatalogueTree.h"
#include "catalogue/NodeKey.h"
#include "install/FileHandle.h"
#include "install/FileSystem.h"
#include "store/SettingsAccessor.h"
#include "store/SettingsKeys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iostream>
#include <cstdlib>
#include <optional>
#include <random>
#include <thread>

#include <csignal>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tavrolin::install {
namespace {

namespace fs = std::filesystem;
using testing::FakeDialog;
using testing::outline;
using testing::readBytes;
using testing::writeBytes;

const std::string FailureText =
    "Bei der Installation ist ein Fehler aufgetreten.\r\n\r\nBitte überprüfen Sie Ihr angegebenes "
    "Verzeichnis auf Vollständigkeit und ändern Sie die Pfadangabe, wenn nötig!";
const std::string BaseCatalogue = "Kampagnen\n\tMeine Kampagne\n";

// Contents of a given size that differ for every member and side, so that a mix, a shift or a
// truncation shows.
std::string contentsOf(const MissionFile& member, char side, size_t size)
{
    std::string bytes(size, '\0');
    const std::string name = member.fileName() + side;
    for (size_t position = 0; position < size; ++position)
        bytes[position] = static_cast<char>(name[position % name.size()] + position / 4096);
    return bytes;
}

bool isTemporaryName(const std::string& name)
{
    return name.starts_with(".tavrolin-") && name.ends_with(".part");
}

// A game, a campaign, a catalogue and a settings store below one folder. The folder lies in
// memory where it can (/dev/shm), since these tests are about what a kill or a full disk leaves,
// not about the speed of a disk.
class InstallFaultTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const fs::path memory = "/dev/shm";
        std::error_code error;
        const fs::path base =
            access(memory.c_str(), W_OK) == 0 && fs::is_directory(memory, error)
                ? memory
                : fs::temp_directory_path();
        std::random_device random;
        m_root = base / ("tavrolin-fault-" + std::to_string(random()) + std::to_string(random()));
        fs::create_directories(m_root / "config");
        setenv("XDG_CONFIG_HOME", (m_root / "config").c_str(), 1);
        m_game = m_root / "S2";
        m_campaign = m_root / "Kampagne";
        m_catalogueDirectory = m_root / "Katalog";
        fs::create_directories(m_catalogueDirectory);
    }

    void TearDown() override
    {
        std::error_code ignored;
        fs::current_path(m_savedWorkingFolder, ignored);
        for (const fs::path& mount : m_mounts)
            umount2(mount.c_str(), MNT_DETACH);
        fs::remove_all(m_root, ignored);
    }

    void writeGame(size_t size)
    {
        for (const MissionFile& member : MissionFileSet::all())
            writeBytes(member.inGameDirectory(m_game.string()), contentsOf(member, 'a', size));
    }
    void writeCampaign(size_t size)
    {
        for (const MissionFile& member : MissionFileSet::all())
            writeBytes(member.inCampaignDirectory(m_campaign.string()),
                       contentsOf(member, 'n', size + 17));
    }
    void saveCatalogue(const std::string& lines)
    {
        CatalogueTree tree;
        CatalogueNode* group = nullptr;
        size_t start = 0;
        while (start < lines.size()) {
            const size_t end = lines.find('\n', start);
            const std::string line = lines.substr(start, end - start);
            start = end + 1;
            if (line.starts_with('\t'))
                tree.addLastChild(group, line.substr(1));
            else
                group = tree.addLastChild(nullptr, line);
        }
        catalogue_file::save(tree, catalogue_file::pathIn(m_catalogueDirectory.string()));
    }

    // One install with backup into folder, as the main window would start it.
    void install(const std::string& folder)
    {
        CatalogueSession catalogue(m_catalogueDirectory.string());
        catalogue.load();
        FakeDialog dialog;
        dialog.folderText = folder;
        InstallRequest request;
        request.gameDirectory = m_game.string();
        request.campaignDirectory = m_campaign.string();
        request.missions.fill(true);
        request.linkReplacedFiles = m_linkReplacedFiles;
        runInstall(request, dialog, catalogue);
    }

    // Installs the backup in folder without a backup of its own, as the user would to get the
    // game's old files back.
    void restore(const std::string& folder)
    {
        CatalogueSession catalogue(m_catalogueDirectory.string());
        catalogue.load();
        FakeDialog dialog;
        dialog.backup = false;
        InstallRequest request;
        request.gameDirectory = m_game.string();
        request.campaignDirectory = folder;
        request.missions.fill(true);
        runInstall(request, dialog, catalogue);
    }

    // A tmpfs of the given size at path; false when this process may not mount.
    bool mountSmallDisk(const fs::path& path, const std::string& size)
    {
        fs::create_directories(path);
        if (geteuid() != 0 ||
            mount("tmpfs", path.c_str(), "tmpfs", 0, ("size=" + size).c_str()) != 0)
            return false;
        m_mounts.push_back(path);
        return true;
    }

    std::vector<std::string> temporaryFilesIn(const fs::path& folder) const
    {
        std::vector<std::string> found;
        for (const auto& entry : fs::recursive_directory_iterator(folder))
            if (isTemporaryName(entry.path().filename().string()))
                found.push_back(entry.path().string());
        return found;
    }

    fs::path m_root, m_game, m_campaign, m_catalogueDirectory;
    bool m_linkReplacedFiles = true;
    std::vector<fs::path> m_mounts;
    fs::path m_savedWorkingFolder = fs::current_path();
};

// How the backup holds the game files that the run replaces: as hard links, or copied as on
// another file system.
struct WayCase {
    const char* name;
    bool link;
};
void PrintTo(const WayCase& c, std::ostream* out)
{
    *out << c.name;
}

class InstallKillTest : public InstallFaultTest, public ::testing::WithParamInterface<WayCase> {
protected:
    void SetUp() override
    {
        InstallFaultTest::SetUp();
        m_linkReplacedFiles = GetParam().link;
    }
};

// A child process runs a real install with backup and is killed at a random moment. Afterwards
// every game file holds its old or its new bytes, the catalogue loads, and a changed game always
// has its backup node with a complete backup, which gives the whole old game back when installed;
// a missing node means an unchanged game. The next install into the same folders removes the
// temporary files a kill left.
TEST_P(InstallKillTest, installKilledAtRandomMoments_leavesEveryGameFileWhole)
{
    constexpr int Runs = 200;
    constexpr size_t FileSize = 16 * 1024;
    const unsigned seed = std::getenv("TAVROLIN_KILL_SEED")
                              ? static_cast<unsigned>(std::atoi(std::getenv("TAVROLIN_KILL_SEED")))
                              : 20261216u;
    writeCampaign(FileSize);

    // A child that runs one install and reports how it ended through its exit status.
    const auto startInstall = [&](const std::string& folder) {
        const pid_t child = fork();
        if (child == 0) {
            int status = 0;
            try {
                install(folder);
            } catch (...) {
                status = 1;
            }
            _exit(status);
        }
        return child;
    };
    // Puts back the old game files that a run replaced, and the catalogue.
    std::vector<MissionFile> replaced = MissionFileSet::all();
    const auto reset = [&] {
        for (const MissionFile& member : replaced)
            writeBytes(member.inGameDirectory(m_game.string()), contentsOf(member, 'a', FileSize));
        replaced.clear();
        saveCatalogue(BaseCatalogue);
    };

    // How long an install takes here, so that the kills spread over all of it. These installs
    // also show the way of the backup: a link is the game's old file itself.
    std::vector<double> durations;
    for (int calibration = 0; calibration < 3; ++calibration) {
        reset();
        replaced = MissionFileSet::all();
        std::vector<std::optional<FileIdentity>> before;
        for (const MissionFile& member : MissionFileSet::all())
            before.push_back(identityOf(member.inGameDirectory(m_game.string())));
        const std::string folder = (m_root / ("Messung" + std::to_string(calibration))).string();
        const auto start = std::chrono::steady_clock::now();
        const pid_t child = startInstall(folder);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "an install without kill failed";
        durations.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
                .count());
        size_t index = 0;
        for (const MissionFile& member : MissionFileSet::all()) {
            const auto backup = identityOf(member.inCampaignDirectory(folder));
            ASSERT_TRUE(backup && before[index]);
            ASSERT_EQ(*backup == *before[index++], m_linkReplacedFiles) << member.fileName();
        }
    }
    std::sort(durations.begin(), durations.end());
    const double span = durations[1] * 1.1;

    std::mt19937 random(seed);
    std::uniform_real_distribution<double> moment(0, span);
    int completed = 0, changedRuns = 0, unchangedRuns = 0, partlyChangedRuns = 0;
    for (int run = 0; run < Runs; ++run) {
        SCOPED_TRACE("seed " + std::to_string(seed) + ", run " + std::to_string(run) +
                     " (TAVROLIN_KILL_SEED repeats it)");
        reset();
        const std::string folder = (m_root / ("Sicherung" + std::to_string(run))).string();
        const auto delay = std::chrono::microseconds(static_cast<long>(moment(random)));
        const pid_t child = startInstall(folder);
        ASSERT_GT(child, 0);
        std::this_thread::sleep_for(delay);
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        if (WIFEXITED(status)) {
            ASSERT_EQ(WEXITSTATUS(status), 0) << "an install failed";
            ++completed;
        }

        CatalogueTree tree;
        ASSERT_NO_THROW(
            catalogue_file::load(tree, catalogue_file::pathIn(m_catalogueDirectory.string())));
        const std::string saved = outline(tree);
        // The entry comes only with a complete backup: a killed run leaves it whole or not at all.
        ASSERT_TRUE(saved == BaseCatalogue || saved == BaseCatalogue + "Backups\n\tBackup0\n")
            << saved;

        int changed = 0;
        for (const MissionFile& member : MissionFileSet::all()) {
            const std::string bytes = readBytes(member.inGameDirectory(m_game.string()));
            const bool isOld = bytes == contentsOf(member, 'a', FileSize);
            const bool isNew = bytes == contentsOf(member, 'n', FileSize + 17);
            ASSERT_TRUE(isOld || isNew) << member.fileName() << " holds " << bytes.size()
                                        << " bytes of neither version";
            changed += isNew;
            if (isNew)
                replaced.push_back(member);
        }
        const bool nodePresent = saved.ends_with("Backup0\n");
        if (!nodePresent) {
            ASSERT_EQ(changed, 0) << "game changed without a backup node";
        }
        if (changed > 0)
            ++changedRuns;
        else
            ++unchangedRuns;
        if (nodePresent) {
            CatalogueNode* node = nullptr;
            tree.forEachInTreeOrder([&](CatalogueNode* each) {
                if (each->text() == "Backup0")
                    node = each;
                return !node;
            });
            ASSERT_NE(node, nullptr);
            SettingsAccessor settings;
            ASSERT_TRUE(settings.openKey(nodeKeyPath(*node), false));
            ASSERT_EQ(settings.readString(settings::NodePathValue), folder);
            for (const MissionFile& member : MissionFileSet::all())
                ASSERT_EQ(readBytes(member.inCampaignDirectory(folder)),
                          contentsOf(member, 'a', FileSize))
                    << "backup of " << member.fileName();
            // A kill between the first and the last rename leaves the rest of the game's files
            // linked into the backup; installing the backup gives back every file all the same.
            if (changed > 0) {
                partlyChangedRuns += changed < MissionFileSet::MemberCount;
                ASSERT_NO_THROW(restore(folder));
                for (const MissionFile& member : MissionFileSet::all())
                    ASSERT_EQ(readBytes(member.inGameDirectory(m_game.string())),
                              contentsOf(member, 'a', FileSize))
                        << "restored " << member.fileName();
            }
        }
        // Nothing but the set and temporary files of the killed run lies in the game's folders.
        for (const char* name : {"Maps", "Missions", "Txt"})
            for (const std::string& entry : testing::entryNames(m_game / "Data" / name))
                ASSERT_TRUE(isTemporaryName(entry) ||
                            std::ranges::any_of(MissionFileSet::all(), [&](const MissionFile& m) {
                                return m.fileName() == entry;
                            }))
                    << entry;
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
    // The kills must have hit before, during and after the replacing of the game's files.
    EXPECT_GT(unchangedRuns, 0);
    EXPECT_GT(changedRuns, 0);
    EXPECT_LT(completed, Runs);

    // The next install removes whatever temporary files the kills left.
    replaced = MissionFileSet::all();
    reset();
    ASSERT_NO_THROW(install((m_root / "Zuletzt").string()));
    EXPECT_TRUE(temporaryFilesIn(m_game).empty());
    std::cout << "[          ] " << Runs << " kills: " << unchangedRuns << " game unchanged, "
              << changedRuns << " game replaced (" << partlyChangedRuns << " of them in part), "
              << completed << " finished first (seed " << seed << ")\n";
}

INSTANTIATE_TEST_SUITE_P(Ways, InstallKillTest,
                         ::testing::Values(WayCase{"links", true}, WayCase{"copies", false}),
                         [](const ::testing::TestParamInfo<WayCase>& info) {
                             return std::string(info.param.name);
                         });

// Where the disk fills up: which folder lies on a small tmpfs, and how big the files are.
struct DiskFullCase {
    const char* name;
    const char* smallDisk; // "backup", "game" or "catalogue"
};
void PrintTo(const DiskFullCase& c, std::ostream* out)
{
    *out << c.name;
}

class DiskFullTest : public InstallFaultTest,
                     public ::testing::WithParamInterface<DiskFullCase> {};

// A full disk during the backup, the staging or the catalogue save: the run ends with its
// message, nothing that was there before is lost, and no temporary file remains.
TEST_P(DiskFullTest, diskFull_showsTheMessageAndLosesNothing)
{
    const std::string where = GetParam().smallDisk;
    const fs::path small = m_root / "klein";
    if (!mountSmallDisk(small, "512k"))
        GTEST_SKIP() << "a tmpfs can be mounted only as root";

    std::string backupFolder = (m_root / "Sicherung").string();
    size_t gameSize = 4 * 1024, campaignSize = 4 * 1024;
    if (where == "backup") {
        backupFolder = (small / "Sicherung").string();
        gameSize = 24 * 1024; // 31 files of 24 KB do not fit into 512 KB
    } else if (where == "game") {
        m_game = small / "S2";
        campaignSize = 12 * 1024; // the old files and the staged new ones do not fit together
    } else {
        m_catalogueDirectory = small / "Katalog";
        fs::create_directories(m_catalogueDirectory);
    }
    writeGame(gameSize);
    writeCampaign(campaignSize);
    saveCatalogue(BaseCatalogue);
    const std::string cataloguePath = catalogue_file::pathIn(m_catalogueDirectory.string());
    const std::string catalogueBefore = readBytes(cataloguePath);
    // A file that lay on the small disk before, and the rest of it filled up where the catalogue
    // lies there.
    writeBytes(small / "vorher.dat", std::string(10'000, 'v'));
    if (where == "catalogue") {
        std::ofstream filler(small / "fuellung", std::ios::binary);
        const std::string block(4096, 'f');
        while (filler.write(block.data(), static_cast<std::streamsize>(block.size())))
            ;
    }

    std::string message;
    try {
        install(backupFolder);
        ADD_FAILURE() << "the install succeeded";
    } catch (const IoFailure& failure) {
        ADD_FAILURE() << "a file failure went through: " << failure.what();
    } catch (const Error& error) {
        message = error.what();
    }
    if (where == "catalogue")
        EXPECT_EQ(message, "Datei " + cataloguePath + " kann nicht erstellt werden");
    else
        EXPECT_EQ(message, FailureText);

    for (const MissionFile& member : MissionFileSet::all())
        EXPECT_EQ(readBytes(member.inGameDirectory(m_game.string())),
                  contentsOf(member, 'a', gameSize))
            << member.fileName();
    EXPECT_EQ(readBytes(small / "vorher.dat"), std::string(10'000, 'v'));
    // The entry comes once the backup and the staged files are complete and on the disk, so a
    // disk that filled up before leaves none.
    CatalogueTree tree;
    catalogue_file::load(tree, cataloguePath);
    if (where == "catalogue")
        EXPECT_EQ(readBytes(cataloguePath), catalogueBefore);
    else
        EXPECT_EQ(outline(tree), BaseCatalogue);
    EXPECT_TRUE(temporaryFilesIn(m_root).empty());
    // Only the files of the run itself and the ones made here lie on the small disk.
    std::set<std::string> expected = {"vorher.dat"};
    if (where == "backup")
        expected.insert("Sicherung");
    else if (where == "game")
        expected.insert("S2");
    else
        expected.insert({"Katalog", "fuellung"});
    EXPECT_EQ(testing::entryNames(small), expected);
    if (where == "catalogue") {
        EXPECT_EQ(testing::entryNames(m_catalogueDirectory),
                  std::set<std::string>{"Campaigns.itm"});
    }
}

INSTANTIATE_TEST_SUITE_P(Disks, DiskFullTest,
                         ::testing::Values(DiskFullCase{"backup", "backup"},
                                           DiskFullCase{"staging", "game"},
                                           DiskFullCase{"catalogueSave", "catalogue"}),
                         [](const ::testing::TestParamInfo<DiskFullCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
} // namespace tavrolin::install

#endif
