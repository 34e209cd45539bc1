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
#include "install/GameFolderLock.h"
#include "store/SettingsAccessor.h"
#include "store/SettingsKeys.h"
#include "support/ChildProcess.h"
#include "support/FileTraceMark.h"
#include "support/TempDirTest.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <gtest/gtest.h>
#include <optional>
#include <thread>
#include <vector>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#endif

#ifndef _WIN32
#include <csignal>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tavrolin::install {
namespace {

namespace fs = std::filesystem;
using testing::outline;
using testing::readBytes;
using testing::Separator;
using testing::writeBytes;
using testing::FakeDialog;

const std::string FailureText =
    "Bei der Installation ist ein Fehler aufgetreten.\r\n\r\nBitte überprüfen Sie Ihr angegebenes "
    "Verzeichnis auf Vollständigkeit und ändern Sie die Pfadangabe, wenn nötig!";
const std::string SuccessText = "Information: Die Kampagne wurde erfolgreich installiert!";
const std::string NoBackupText = "Warnung OK/Abbrechen: Sie haben kein Backup angelegt! Bei der "
                                 "Installation werden alle alten Daten überschrieben!";

// The contents a member has in the original game and in the campaign; bytes of every kind, so
// that a copy that changes anything shows.
std::string gameBytes(const MissionFile& member)
{
    return "S2 " + member.fileName() + std::string("\0\xff\r\n\x1a", 5);
}
std::string campaignBytes(const MissionFile& member)
{
    return "Kampagne " + member.fileName();
}

void buildTree(CatalogueTree& tree, std::string_view lines)
{
    std::vector<CatalogueNode*> lastAtLevel;
    while (!lines.empty()) {
        const size_t end = lines.find('\n');
        std::string_view line = lines.substr(0, end);
        lines.remove_prefix(end == std::string_view::npos ? lines.size() : end + 1);
        const size_t level = line.find_first_not_of('\t');
        lastAtLevel.resize(level);
        lastAtLevel.push_back(tree.addLastChild(level ? lastAtLevel[level - 1] : nullptr,
                                                std::string(line.substr(level))));
    }
}

class InstallRunTest : public testing::TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        m_workingFolder.emplace();
        m_game = dir() / "S2";
        m_campaign = dir() / "Kampagne";
        m_catalogueDirectory = dir() / "Katalog";
        fs::create_directories(m_catalogueDirectory);
        m_session.setDirectory(m_catalogueDirectory.string());
        for (const MissionFile& member : MissionFileSet::all()) {
            writeBytes(member.inGameDirectory(m_game.string()), gameBytes(member));
            writeBytes(member.inCampaignDirectory(m_campaign.string()), campaignBytes(member));
        }
        m_request.gameDirectory = m_game.string();
        m_request.campaignDirectory = m_campaign.string();
        m_request.missions.fill(true);
        m_dialog.folderText = backupFolder();
        setCatalogue("Kampagnen\n\tMeine Kampagne\n");
    }

    void TearDown() override
    {
        m_workingFolder.reset();
        TempDirTest::TearDown();
    }

    // A backup folder below two levels that do not exist yet.
    std::string backupFolder() const { return (dir() / "Spiele" / "Sicherung").string(); }

    void setCatalogue(std::string_view lines)
    {
        CatalogueTree tree;
        buildTree(tree, lines);
        catalogue_file::save(tree, cataloguePath());
        m_session.load();
    }
    std::string cataloguePath() const
    {
        return catalogue_file::pathIn(m_catalogueDirectory.string());
    }
    std::string savedOutline() const
    {
        CatalogueTree saved;
        catalogue_file::load(saved, cataloguePath());
        return outline(saved);
    }

    void run() { runInstall(m_request, m_dialog, m_session); }

    // Runs and expects the install failure message, never the system's own failure.
    void runExpectingFailure()
    {
        try {
            run();
            ADD_FAILURE() << "the run succeeded";
        } catch (const IoFailure& failure) {
            ADD_FAILURE() << "a file failure went through: " << failure.what();
        } catch (const Error& error) {
            EXPECT_EQ(error.what(), FailureText);
        }
    }

    static bool keyExists(const std::string& path) { return SettingsAccessor().keyExists(path); }
    static std::string storedPath(const CatalogueNode& node)
    {
        SettingsAccessor settings;
        if (!settings.openKey(nodeKeyPath(node), false))
            return "<no key>";
        return settings.readString(settings::NodePathValue);
    }
    CatalogueNode* findNode(const std::string& text) const
    {
        CatalogueNode* found = nullptr;
        m_tree.forEachInTreeOrder([&](CatalogueNode* node) {
            if (node->text() == text)
                found = node;
            return true; // the last one in tree order
        });
        return found;
    }

    void expectGameUnchanged() const
    {
        for (const MissionFile& member : MissionFileSet::all())
            EXPECT_EQ(readBytes(member.inGameDirectory(m_game.string())), gameBytes(member))
                << member.fileName();
    }
    void expectGameHolds(const MissionSelection& installed) const
    {
        const auto copied = MissionFileSet::forMissions(installed);
        for (const MissionFile& member : MissionFileSet::all()) {
            const bool isCopied = std::find(copied.begin(), copied.end(), member) != copied.end();
            EXPECT_EQ(readBytes(member.inGameDirectory(m_game.string())),
                      isCopied ? campaignBytes(member) : gameBytes(member))
                << member.fileName();
        }
    }
    // The game's folders hold no temporary file of a run, and the game folder no lock file.
    void expectNoTemporaryFiles() const
    {
        for (const char* folder : {"Maps", "Missions", "Txt"})
            for (const std::string& name : testing::entryNames(m_game / "Data" / folder))
                EXPECT_FALSE(isRunsTemporaryName(name)) << folder << "/" << name;
        EXPECT_EQ(testing::entryNames(m_game), std::set<std::string>{"Data"});
    }
    // ".tavrolin-", 16 lower-case hexadecimal digits, ".part".
    static bool isRunsTemporaryName(const std::string& name)
    {
        return name.size() == 31 && name.starts_with(".tavrolin-") && name.ends_with(".part") &&
               name.substr(10, 16).find_first_not_of("0123456789abcdef") == std::string::npos;
    }
    static void expectCompleteBackupIn(const std::string& folder)
    {
        for (const MissionFile& member : MissionFileSet::all())
            EXPECT_EQ(readBytes(member.inCampaignDirectory(folder)), gameBytes(member))
                << member.fileName();
    }

    fs::path m_game, m_campaign, m_catalogueDirectory;
    InstallRequest m_request;
    FakeDialog m_dialog;
    CatalogueSession m_session{std::string()};
    const CatalogueTree& m_tree = m_session.tree();

private:
    std::optional<testing::WorkingFolderGuard> m_workingFolder;
};

TEST_F(InstallRunTest, backupIntoNewNestedFolder_recordsNodeCopiesGameThenInstalls)
{
    const std::string folder = backupFolder();
    m_request.gameHeld.gameHeld = BackupRecord::GameHeld::Campaign;
    m_request.gameHeld.campaign = "Kampagnen > Inselwelt";
    const std::string before = backupTimestamp(std::chrono::system_clock::now());
    run();
    const std::string after = backupTimestamp(std::chrono::system_clock::now());

    EXPECT_EQ(m_dialog.messages, std::vector<std::string>{SuccessText});
    EXPECT_TRUE(m_dialog.closed);
    EXPECT_EQ(m_dialog.folderWrites, std::vector<std::string>{folder + Separator});

    const std::string expected = "Kampagnen\n\tMeine Kampagne\nBackups\n\tBackup0\n";
    EXPECT_EQ(outline(m_tree), expected);
    EXPECT_EQ(savedOutline(), expected);
    CatalogueNode* backupNode = findNode("Backup0");
    ASSERT_NE(backupNode, nullptr);
    EXPECT_EQ(m_dialog.selected, backupNode);
    EXPECT_EQ(nodeKey(*backupNode), "Backup010");
    EXPECT_EQ(storedPath(*backupNode), folder);
    // Beside its folder, what the game held as the caller said, when, and how many files.
    const auto record = m_session.backupRecordOf(*backupNode);
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->gameHeld, BackupRecord::GameHeld::Campaign);
    EXPECT_EQ(record->campaign, "Kampagnen > Inselwelt");
    EXPECT_EQ(record->fileCount, 31);
    EXPECT_LE(before, record->madeAt);
    EXPECT_LE(record->madeAt, after);

    EXPECT_EQ(testing::entryNames(folder), (std::set<std::string>{"Maps", "Missions", "Txt"}));
    expectCompleteBackupIn(folder);
    expectGameHolds(m_request.missions);
    expectNoTemporaryFiles();
    // The run leaves the working folder in the backup folder.
    EXPECT_TRUE(fs::equivalent(workingFolder(), folder));
}

// Folders whose files lie beyond 300 characters: Windows takes such paths only in the extended
// form ("\\?\C:\..."), which the run writes for them; the Windows suite checks in Wine's file
// trace what the run hands to the system between the marks (tests/windows/long_path_trace.sh).
// The backup folder stays short: the run enters it as its working folder, which Windows allows
// to MAX_PATH only.
TEST_F(InstallRunTest, gameAndCampaignBeyondMaxPath_areBackedUpAndInstalled)
{
    fs::path deep = dir();
    for (const char* level : {"A rather long folder name for all the games of this computer",
                              "Another long folder name with spaces that takes the path on",
                              "And a third long folder name that goes beyond the old limit",
                              "The fourth folder takes every path far beyond three hundred"})
        deep /= level;
    m_game = deep / "S2";
    m_campaign = deep / "Kampagnen" / "Inselwelt";
    for (const MissionFile& member : MissionFileSet::all()) {
        writeBytes(member.inGameDirectory(m_game.string()), gameBytes(member));
        writeBytes(member.inCampaignDirectory(m_campaign.string()), campaignBytes(member));
    }
    ASSERT_GT(MissionFileSet::all().front().inGameDirectory(m_game.string()).size(), 300u);
    m_request.gameDirectory = m_game.string();
    m_request.campaignDirectory = m_campaign.string();
    testing::markFileTrace("begin");
    run();
    testing::markFileTrace("end");

    EXPECT_EQ(m_dialog.messages, std::vector<std::string>{SuccessText});
    expectCompleteBackupIn(backupFolder());
    expectGameHolds(m_request.missions);
#ifndef _WIN32
    // The listing that this looks through is std::filesystem's, which under mingw-w64 lists no
    // folder beyond MAX_PATH.
    expectNoTemporaryFiles();
#endif
}

TEST_F(InstallRunTest, folderTextEndingInSeparator_isKeptAndStoredWithoutIt)
{
    const std::string folder = (dir() / "Sicherung").string();
    m_dialog.folderText = folder + Separator;
    run();
    EXPECT_TRUE(m_dialog.folderWrites.empty());
    ASSERT_NE(findNode("Backup0"), nullptr);
    EXPECT_EQ(storedPath(*findNode("Backup0")), folder);
    expectCompleteBackupIn(folder);
}

TEST_F(InstallRunTest, emptyBackupFolder_showsErrorAndChangesNothing)
{
    m_dialog.folderText.clear();
    EXPECT_THROW(run(), SilentAbort);
    EXPECT_EQ(m_dialog.messages,
              std::vector<std::string>{"Fehler: Sie haben kein Verzeichnis "
                                       "ausgewählt. Installation wird abgebrochen!"});
    EXPECT_EQ(savedOutline(), "Kampagnen\n\tMeine Kampagne\n");
    EXPECT_FALSE(keyExists(settings::NodeKeysRoot));
    expectGameUnchanged();
    EXPECT_FALSE(m_dialog.closed);
}

TEST_F(InstallRunTest, relativeSingleLevelFolder_failsAtItsSubFoldersAndRollsBack)
{
    fs::current_path(dir());
    m_dialog.folderText = "Sicherung";
    runExpectingFailure();

    EXPECT_EQ(m_dialog.folderWrites,
              std::vector<std::string>{std::string("Sicherung") + Separator});
    EXPECT_TRUE(m_dialog.messages.empty());
    EXPECT_FALSE(m_dialog.closed);
    // The entry would have come once the backup was complete: neither it nor its group came.
    EXPECT_EQ(outline(m_tree), "Kampagnen\n\tMeine Kampagne\n");
    EXPECT_EQ(savedOutline(), "Kampagnen\n\tMeine Kampagne\n");
    EXPECT_FALSE(keyExists(std::string(settings::NodeKeysRoot) + "\\Backup010"));
    EXPECT_FALSE(fs::exists(dir() / "Sicherung"));
    expectGameUnchanged();
}

TEST_F(InstallRunTest, folderHoldingMaps_isRefusedAndOnlyTheNewNodeUndone)
{
    setCatalogue("Backups\n\tBackup0\n");
    {
        SettingsAccessor settings;
        settings.openKey(nodeKeyPath(*findNode("Backup0")), true);
        settings.writeString(settings::NodePathValue, "frühere Sicherung");
    }
    const std::string folder = backupFolder();
    fs::create_directories(fs::path(folder) / "Maps");

    EXPECT_THROW(run(), SilentAbort);
    EXPECT_EQ(m_dialog.messages,
              std::vector<std::string>{"Warnung: In diesem Verzeichnis ist bereits eine Kampagne "
                                       "installiert! Bitte wählen Sie ein anderes Verzeichnis!"});
    EXPECT_EQ(outline(m_tree), "Backups\n\tBackup0\n");
    EXPECT_EQ(savedOutline(), "Backups\n\tBackup0\n");
    EXPECT_EQ(m_dialog.selected, nullptr);
    EXPECT_FALSE(keyExists(std::string(settings::NodeKeysRoot) + "\\Backup111"));
    EXPECT_EQ(storedPath(*findNode("Backup0")), "frühere Sicherung");
    EXPECT_EQ(testing::entryNames(folder), std::set<std::string>{"Maps"});
    expectGameUnchanged();
    EXPECT_FALSE(m_dialog.closed);
}

TEST_F(InstallRunTest, folderHoldingOnlyMissionsAndTxt_isAcceptedAndItsFilesReplaced)
{
    const std::string folder = backupFolder();
    writeBytes(MissionFileSet::script(0).inCampaignDirectory(folder), "alt");
    writeBytes(MissionFileSet::sharedText().inCampaignDirectory(folder), "alt");
    run();
    EXPECT_EQ(m_dialog.messages, std::vector<std::string>{SuccessText});
    expectCompleteBackupIn(folder);
}

struct GroupCase {
    const char* name;
    const char* before;
    const char* after;
    const char* newText;
    const char* newKey;
};
void PrintTo(const GroupCase& c, std::ostream* out)
{
    *out << c.name;
}

class BackupsGroupTest : public InstallRunTest, public ::testing::WithParamInterface<GroupCase> {};

TEST_P(BackupsGroupTest, backupNodeGoesIntoTheFirstExactBackupsGroupInTreeOrder)
{
    const GroupCase& c = GetParam();
    setCatalogue(c.before);
    run();
    EXPECT_EQ(outline(m_tree), c.after);
    EXPECT_EQ(savedOutline(), c.after);
    ASSERT_NE(m_dialog.selected, nullptr);
    EXPECT_EQ(m_dialog.selected->text(), c.newText);
    EXPECT_EQ(nodeKey(*m_dialog.selected), c.newKey);
    EXPECT_EQ(storedPath(*m_dialog.selected), backupFolder());
}

INSTANTIATE_TEST_SUITE_P(
    Catalogues, BackupsGroupTest,
    ::testing::Values(
        GroupCase{"missing", "Kampagnen\n\tAlpha\n", "Kampagnen\n\tAlpha\nBackups\n\tBackup0\n",
                  "Backup0", "Backup010"},
        GroupCase{"nestedBeforeTopLevel", "Gruppe\n\tBackups\nBackups\n\tBackup0\n",
                  "Gruppe\n\tBackups\n\t\tBackup0\nBackups\n\tBackup0\n", "Backup0", "Backup020"},
        GroupCase{"otherCaseIsNoGroup", "backups\n\tAlt\n", "backups\n\tAlt\nBackups\n\tBackup0\n",
                  "Backup0", "Backup010"},
        GroupCase{"numberedByChildCount", "Backups\n\tBackup0\n\tBackup1\n\tAlt\n",
                  "Backups\n\tBackup0\n\tBackup1\n\tAlt\n\tBackup3\n", "Backup3", "Backup313"},
        // Never a second entry of one name: the number goes above every number in the group.
        GroupCase{"numberAfterADeletion", "Backups\n\tBackup1\n",
                  "Backups\n\tBackup1\n\tBackup2\n", "Backup2", "Backup211"},
        // "Backup0" first in the group would be "Backup010", the key of the
        // "Backup0" in "Alt": the next free number is taken.
        GroupCase{"numberWhoseKeyAnotherNodeHasIsSkipped", "Alt\n\tBackup0\nBackups\n",
                  "Alt\n\tBackup0\nBackups\n\tBackup1\n", "Backup1", "Backup110"}),
    [](const ::testing::TestParamInfo<GroupCase>& info) { return std::string(info.param.name); });

// Two runs on one catalogue, each with the tree it loaded before either ran, as two programs
// would have them: the second finds the file changed by the first, loads it anew before it
// copies anything, and adds its backup entry there under the next free number. Both backups
// stay recorded, each under a key of its own.
TEST_F(InstallRunTest, twoRunsFromTreesLoadedBeforeEither_keepBothBackups)
{
    setCatalogue("Kampagnen\n\tMeine Kampagne\nBackups\n");
    CatalogueSession first(m_catalogueDirectory.string());
    first.load();

    const std::string firstFolder = (dir() / "SicherungA").string();
    testing::FakeDialog firstDialog;
    firstDialog.folderText = firstFolder;
    runInstall(m_request, firstDialog, first);
    EXPECT_EQ(firstDialog.messages, std::vector<std::string>{SuccessText});

    run();
    const std::string both = "Kampagnen\n\tMeine Kampagne\nBackups\n\tBackup0\n\tBackup1\n";
    EXPECT_EQ(savedOutline(), both);
    EXPECT_EQ(outline(m_tree), both);
    EXPECT_EQ(m_dialog.messages, std::vector<std::string>{SuccessText});
    ASSERT_NE(findNode("Backup1"), nullptr);
    EXPECT_EQ(m_dialog.selected, findNode("Backup1"));
    EXPECT_EQ(storedPath(*findNode("Backup0")), firstFolder);
    EXPECT_EQ(storedPath(*findNode("Backup1")), backupFolder());
}

TEST_F(InstallRunTest, noMissionMarked_copiesOnlyTheSharedText)
{
    m_dialog.backup = false;
    m_request.missions.fill(false);
    run();
    EXPECT_EQ(m_dialog.messages, (std::vector<std::string>{NoBackupText, SuccessText}));
    EXPECT_TRUE(m_dialog.closed);
    expectGameHolds(m_request.missions);
    EXPECT_EQ(savedOutline(), "Kampagnen\n\tMeine Kampagne\n");
    EXPECT_FALSE(keyExists(settings::NodeKeysRoot));
}

TEST_F(InstallRunTest, abortOnTheWarningWithoutBackup_changesNothing)
{
    m_dialog.backup = false;
    m_dialog.answerOk = false;
    EXPECT_THROW(run(), SilentAbort);
    EXPECT_EQ(m_dialog.messages, std::vector<std::string>{NoBackupText});
    EXPECT_FALSE(m_dialog.closed);
    expectGameUnchanged();
}

// OK, Esc and the close box all answer the warning with "go on".
TEST_F(InstallRunTest, goingOnAfterTheWarningWithoutBackup_installsTheMarkedMissions)
{
    m_dialog.backup = false;
    m_request.missions.fill(false);
    m_request.missions[0] = m_request.missions[9] = true;
    run();
    EXPECT_EQ(m_dialog.messages, (std::vector<std::string>{NoBackupText, SuccessText}));
    expectGameHolds(m_request.missions);
    EXPECT_EQ(savedOutline(), "Kampagnen\n\tMeine Kampagne\n");
}

#ifdef _WIN32
// The marker's scan reads the game's files in the background, shared with writers and deleters
// as a virus scanner reads them. An install that meets such a reader on a file it replaces
// waits until the file is let go, instead of failing and rolling back.
TEST_F(InstallRunTest, gameFileReadInTheBackground_isReplacedOnceLetGo)
{
    m_dialog.backup = false;
    std::vector<std::thread> readers;
    for (const MissionFile& member : MissionFileSet::all()) {
        const HANDLE held = CreateFileW(
            fs::path(member.inGameDirectory(m_game.string())).wstring().c_str(), GENERIC_READ,
            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
            FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(held, INVALID_HANDLE_VALUE) << member.fileName();
        readers.emplace_back([held] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            CloseHandle(held);
        });
    }
    EXPECT_NO_THROW(run());
    for (std::thread& reader : readers)
        reader.join();
    EXPECT_EQ(m_dialog.messages, (std::vector<std::string>{NoBackupText, SuccessText}));
    expectGameHolds(m_request.missions);
}
#endif

TEST_F(InstallRunTest, campaignMissingUnmarkedMissions_isInstalled)
{
    m_dialog.backup = false;
    fs::remove_all(m_campaign);
    m_request.missions.fill(false);
    m_request.missions[2] = true;
    for (const MissionFile& member : MissionFileSet::forMissions(m_request.missions))
        writeBytes(member.inCampaignDirectory(m_campaign.string()), campaignBytes(member));
    run();
    EXPECT_EQ(m_dialog.messages.back(), SuccessText);
    expectGameHolds(m_request.missions);
}

struct UnreadableCase {
    const char* name;
    bool backup;
    const char* missingGameFile;     // relative to the game directory, or empty
    const char* missingCampaignFile; // relative to the campaign directory, or empty
};
void PrintTo(const UnreadableCase& c, std::ostream* out)
{
    *out << c.name;
}

class UnreadableSourceTest : public InstallRunTest,
                             public ::testing::WithParamInterface<UnreadableCase> {};

// Every file the run will read is tried first, so nothing changes when one is missing, and the
// message says which file of which folder it is.
TEST_P(UnreadableSourceTest, missingSource_failsBeforeAnythingChanges)
{
    const UnreadableCase& c = GetParam();
    m_dialog.backup = c.backup;
    m_request.missions[4] = false;
    if (*c.missingGameFile)
        fs::remove(joinPath(m_game.string(), c.missingGameFile));
    if (*c.missingCampaignFile)
        fs::remove(joinPath(m_campaign.string(), c.missingCampaignFile));

    // The message names the cause: the folder and the file it lacks, never the install's
    // general failure, which blamed the campaign for a game's missing file.
    const bool gameLacks = *c.missingGameFile;
    std::string missing = std::string(gameLacks ? c.missingGameFile : c.missingCampaignFile).substr(1);
    std::replace(missing.begin(), missing.end(), '\\', Separator);
    const std::string folder = gameLacks ? m_game.string() : m_campaign.string();
    const std::string expected =
        gameLacks ? "Im S2-Verzeichnis \"" + folder + "\" fehlen Dateien des Spiels: " + missing +
                        ". Bitte überprüfen Sie die Angabe des S2-Verzeichnisses!"
                  : "Im Verzeichnis der Kampagne \"" + folder + "\" fehlen Dateien: " + missing +
                        ". Bitte überprüfen Sie das Verzeichnis auf Vollständigkeit und ändern Sie "
                        "die Pfadangabe, wenn nötig!";
    try {
        run();
        ADD_FAILURE() << "the run succeeded";
    } catch (const Error& error) {
        EXPECT_EQ(error.what(), expected);
    }

    EXPECT_EQ(m_dialog.messages,
              c.backup ? std::vector<std::string>{} : std::vector<std::string>{NoBackupText});
    EXPECT_FALSE(m_dialog.closed);
    EXPECT_EQ(outline(m_tree), "Kampagnen\n\tMeine Kampagne\n");
    EXPECT_EQ(savedOutline(), "Kampagnen\n\tMeine Kampagne\n");
    EXPECT_FALSE(keyExists(settings::NodeKeysRoot));
    EXPECT_FALSE(fs::exists(dir() / "Spiele"));
    for (const MissionFile& member : MissionFileSet::all()) {
        const std::string path = member.inGameDirectory(m_game.string());
        if (fs::exists(path)) {
            EXPECT_EQ(readBytes(path), gameBytes(member)) << member.fileName();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sources, UnreadableSourceTest,
    ::testing::Values(
        UnreadableCase{"campaignWithoutSharedText", true, "", "\\Txt\\Ongame.ger"},
        UnreadableCase{"campaignWithoutSharedTextNoBackup", false, "", "\\Txt\\Ongame.ger"},
        UnreadableCase{"campaignWithoutMarkedScript", true, "", "\\Missions\\Mis_0009.rtx"},
        UnreadableCase{"gameWithoutMember", true, "\\Data\\Maps\\Miss204.wld", ""},
        UnreadableCase{"gameWithoutSharedText", true, "\\Data\\Txt\\Ongame.ger", ""}),
    [](const ::testing::TestParamInfo<UnreadableCase>& info) {
        return std::string(info.param.name);
    });

struct SameFileCase {
    const char* name;
    bool backup;
    // Makes the campaign folder from the game folder and the test's folder; returns its text.
    std::string (*campaignFolder)(const fs::path& game, const fs::path& scratch);
};
void PrintTo(const SameFileCase& c, std::ostream* out)
{
    *out << c.name;
}

class SameFileTest : public InstallRunTest, public ::testing::WithParamInterface<SameFileCase> {};

// A campaign folder that is the game's own Data folder under another name would copy every game
// file onto itself, which empties it. The run refuses before anything changes.
TEST_P(SameFileTest, campaignFolderIsTheGamesDataFolder_failsWithNothingChanged)
{
    const SameFileCase& c = GetParam();
    m_dialog.backup = c.backup;
    m_request.campaignDirectory = c.campaignFolder(m_game, dir());

    runExpectingFailure();

    EXPECT_EQ(m_dialog.messages,
              c.backup ? std::vector<std::string>{} : std::vector<std::string>{NoBackupText});
    EXPECT_FALSE(m_dialog.closed);
    EXPECT_EQ(savedOutline(), "Kampagnen\n\tMeine Kampagne\n");
    EXPECT_FALSE(keyExists(settings::NodeKeysRoot));
    EXPECT_FALSE(fs::exists(dir() / "Spiele"));
    expectGameUnchanged();
    expectNoTemporaryFiles();
}

std::vector<SameFileCase> sameFileCases()
{
    std::vector<SameFileCase> cases = {
        {"otherLetterCase", false,
         [](const fs::path& game, const fs::path&) { return (game / "DATA").string(); }},
        {"otherLetterCaseWithBackup", true,
         [](const fs::path& game, const fs::path&) { return (game / "data").string(); }},
    };
#ifndef _WIN32
    cases.push_back({"symbolicLink", false, [](const fs::path& game, const fs::path& scratch) {
                         fs::create_directory_symlink(game / "Data", scratch / "Verweis");
                         return (scratch / "Verweis").string();
                     }});
    cases.push_back({"hardLinkedFiles", false, [](const fs::path& game, const fs::path& scratch) {
                         const std::string folder = (scratch / "Verknuepft").string();
                         for (const MissionFile& member : MissionFileSet::all()) {
                             const fs::path link = member.inCampaignDirectory(folder);
                             fs::create_directories(link.parent_path());
                             fs::create_hard_link(member.inGameDirectory(game.string()), link);
                         }
                         return folder;
                     }});
#endif
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Folders, SameFileTest, ::testing::ValuesIn(sameFileCases()),
                         [](const ::testing::TestParamInfo<SameFileCase>& info) {
                             return std::string(info.param.name);
                         });

// Temporary files of a killed run are removed by the next install into their folders, and are
// neither backed up nor installed. Only names of exactly the run's own form are taken: a user's
// files that merely look alike stay.
TEST_F(InstallRunTest, leftoversOfAKilledRun_areRemovedByTheNextInstall)
{
    const fs::path maps = m_game / "Data" / "Maps";
    const fs::path txt = m_game / "Data" / "Txt";
    writeBytes(maps / ".tavrolin-0123456789abcdef.part", "halb");
    writeBytes(txt / ".tavrolin-fedcba9876543210.part", "");
    const char* usersOwn[] = {
        ".tavrolin-notiz",                   // no ".part"
        ".tavrolin-notiz.part",              // no random digits
        ".tavrolin-0123456789ABCDEF.part",   // digits in upper case
        ".tavrolin-0123456789abcde.part",    // one digit short
        ".tavrolin-0123456789abcdef0.part",  // one digit more
        ".tavrolin-0123456789abcdef.part.1", // something after the form
        "x.tavrolin-0123456789abcdef.part",  // something before it
    };
    for (const char* name : usersOwn)
        writeBytes(txt / name, "bleibt");

    run();

    EXPECT_EQ(m_dialog.messages, std::vector<std::string>{SuccessText});
    expectGameHolds(m_request.missions);
    EXPECT_EQ(testing::entryNames(maps).size(), 10u);
    EXPECT_EQ(testing::entryNames(txt).size(), 11u + std::size(usersOwn));
    for (const char* name : usersOwn)
        EXPECT_EQ(readBytes(txt / name), "bleibt") << name;
    expectNoTemporaryFiles();
    EXPECT_EQ(testing::entryNames(fs::path(backupFolder()) / "Maps").size(), 10u);
}

// While another run holds the game (here the test, as a run in another window or process would),
// an install with or without backup says so after the question it always asks and changes
// nothing: no node, no backup folder, no game file, and the other run's staged file stays.
TEST_F(InstallRunTest, gameThatAnotherRunHolds_isRefusedWithNothingChanged)
{
    const fs::path staged = m_game / "Data" / "Maps" / ".tavrolin-0123456789abcdef.part";
    const std::string busy = "Warnung: " + std::string(install_messages::GameFolderBusy);
    for (const bool backup : {true, false}) {
        SCOPED_TRACE(backup ? "with backup" : "without backup");
        m_dialog = FakeDialog();
        m_dialog.backup = backup;
        m_dialog.folderText = backupFolder();
        writeBytes(staged, "der anderen");
        {
            const auto otherRun = GameFolderLock::tryAcquire(m_game.string());
            ASSERT_NE(otherRun, nullptr);
            EXPECT_THROW(run(), SilentAbort);
        }
        const std::vector<std::string> expected =
            backup ? std::vector<std::string>{busy} : std::vector<std::string>{NoBackupText, busy};
        EXPECT_EQ(m_dialog.messages, expected);
        EXPECT_FALSE(m_dialog.closed);
        EXPECT_EQ(savedOutline(), "Kampagnen\n\tMeine Kampagne\n");
        EXPECT_FALSE(keyExists(settings::NodeKeysRoot));
        EXPECT_FALSE(fs::exists(backupFolder()));
        expectGameUnchanged();
        EXPECT_EQ(readBytes(staged), "der anderen");
    }

    // Once the other run has ended, the install goes through.
    m_dialog = FakeDialog();
    m_dialog.folderText = backupFolder();
    run();
    EXPECT_EQ(m_dialog.messages, std::vector<std::string>{SuccessText});
    expectGameHolds(m_request.missions);
    expectNoTemporaryFiles();
}

#ifndef _WIN32
// A game file replaced by a rename keeps its permissions, and a symbolic link in the game
// folder stays a link: the file it leads to gets the new contents.
TEST_F(InstallRunTest, replacedGameFiles_keepTheirPermissionsAndLinks)
{
    const MissionFile map = MissionFileSet::map(3);
    const MissionFile shared = MissionFileSet::sharedText();
    const fs::path mapPath = map.inGameDirectory(m_game.string());
    fs::permissions(mapPath, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    const fs::path elsewhere = dir() / "Anderswo" / "Ongame.ger";
    writeBytes(elsewhere, gameBytes(shared));
    fs::remove(shared.inGameDirectory(m_game.string()));
    fs::create_symlink(elsewhere, shared.inGameDirectory(m_game.string()));

    run();

    EXPECT_EQ(m_dialog.messages, std::vector<std::string>{SuccessText});
    EXPECT_EQ(fs::status(mapPath).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_TRUE(fs::is_symlink(shared.inGameDirectory(m_game.string())));
    EXPECT_EQ(readBytes(elsewhere), campaignBytes(shared));
    EXPECT_EQ(readBytes(shared.inCampaignDirectory(backupFolder())), gameBytes(shared));
    expectGameHolds(m_request.missions);
    EXPECT_TRUE(testing::entryNames(elsewhere.parent_path()) ==
                std::set<std::string>{"Ongame.ger"});
}
#endif

TEST_F(InstallRunTest, uppercaseGameFolder_isBackedUpAndInstalledInPlace)
{
    // A game copied from Windows media, and a campaign unpacked in lower case.
    fs::remove_all(m_game);
    fs::remove_all(m_campaign);
    auto upper = [](std::string text) {
        for (char& c : text)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return text;
    };
    auto lower = [](std::string text) {
        for (char& c : text)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return text;
    };
    for (const MissionFile& member : MissionFileSet::all()) {
        writeBytes(joinPath(m_game.string(), upper(member.gameRelativePath())), gameBytes(member));
        writeBytes(joinPath(m_campaign.string(), lower(member.campaignRelativePath())),
                   campaignBytes(member));
    }
    const std::string folder = backupFolder();
    run();

    EXPECT_EQ(m_dialog.messages, std::vector<std::string>{SuccessText});
    EXPECT_EQ(testing::entryNames(m_game), std::set<std::string>{"DATA"});
    EXPECT_EQ(testing::entryNames(m_game / "DATA"),
              (std::set<std::string>{"MAPS", "MISSIONS", "TXT"}));
    EXPECT_EQ(testing::entryNames(m_game / "DATA" / "MAPS").size(), 10u);
    for (const MissionFile& member : MissionFileSet::all()) {
        EXPECT_EQ(readBytes(joinPath(m_game.string(), upper(member.gameRelativePath()))),
                  campaignBytes(member));
        // The backup is written with the names of the set.
        EXPECT_EQ(readBytes(member.inCampaignDirectory(folder)), gameBytes(member));
    }
}

TEST_F(InstallRunTest, installingTheNewBackupNode_restoresTheGamesOriginalBytes)
{
    run();
    CatalogueNode* backupNode = findNode("Backup0");
    ASSERT_NE(backupNode, nullptr);
    expectGameHolds(m_request.missions);

    // Installing the backup node, as the details panel would hand it over: its stored folder,
    // and a game folder ending in a separator as the game's registry entry may give it.
    FakeDialog second;
    second.backup = false;
    m_request.campaignDirectory = storedPath(*backupNode);
    m_request.gameDirectory = m_game.string() + Separator;
    runInstall(m_request, second, m_session);

    EXPECT_EQ(second.messages, (std::vector<std::string>{NoBackupText, SuccessText}));
    expectGameUnchanged();
    EXPECT_EQ(savedOutline(), "Kampagnen\n\tMeine Kampagne\nBackups\n\tBackup0\n");
}

// A game file that the run replaces goes into the backup as a second name of itself: once the
// staged file has the game's name, the backup is the old file, and nothing was copied. A game file
// that stays in place is copied, so that a later write over it in place (by another program)
// leaves the backup as it was. Copies are made, and reported, wherever linking is off or the
// backup lies on another file system.
TEST_F(InstallRunTest, backupLinksTheFilesTheRunReplacesAndCopiesTheOthers)
{
    struct Case {
        std::string name;
        bool link;
        std::vector<int> missions;
        fs::path folder;
        bool linksExpected;
    };
    std::vector<Case> cases = {
        {"missions 2 and 7", true, {2, 7}, dir() / "Sicherung1", true},
        {"every mission", true, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, dir() / "Sicherung2", true},
        {"no mission, the shared text alone", true, {}, dir() / "Sicherung3", true},
        {"linking off", false, {2, 7}, dir() / "Sicherung4", false},
    };
#ifndef _WIN32
    // Memory is another file system than the test's folder, where both exist.
    std::error_code error;
    const fs::path memory = fs::path("/dev/shm") / dir().filename();
    struct stat memoryStatus {}, testStatus {};
    if (fs::create_directory(memory, error) && ::stat(memory.c_str(), &memoryStatus) == 0 &&
        ::stat(dir().c_str(), &testStatus) == 0 && memoryStatus.st_dev != testStatus.st_dev)
        cases.push_back({"another file system", true, {2, 7}, memory / "Sicherung", false});
#endif

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const MissionFile& member : MissionFileSet::all())
            writeBytes(member.inGameDirectory(m_game.string()), gameBytes(member));
        std::vector<std::optional<FileIdentity>> before;
        for (const MissionFile& member : MissionFileSet::all())
            before.push_back(identityOf(member.inGameDirectory(m_game.string())));
        m_dialog = FakeDialog();
        m_dialog.folderText = c.folder.string();
        m_request.missions.fill(false);
        for (const int mission : c.missions)
            m_request.missions[static_cast<size_t>(mission)] = true;
        m_request.linkReplacedFiles = c.link;

        const InstallResult result =
            runInstall(m_request, m_dialog, m_session);

        EXPECT_EQ(m_dialog.messages, std::vector<std::string>{SuccessText});
        expectGameHolds(m_request.missions);
        expectCompleteBackupIn(c.folder.string());
        const auto replaced = MissionFileSet::forMissions(m_request.missions);
        const auto all = MissionFileSet::all();
        ASSERT_EQ(result.backup.size(), all.size());
        for (size_t index = 0; index < all.size(); ++index) {
            const MissionFile& member = all[index];
            SCOPED_TRACE(member.fileName());
            const bool isReplaced =
                std::find(replaced.begin(), replaced.end(), member) != replaced.end();
            const bool linked = c.linksExpected && isReplaced;
            EXPECT_EQ(result.backup[index].member, member);
            EXPECT_EQ(result.backup[index].way, linked ? BackupWay::Linked : BackupWay::Copied);
            const auto backup = identityOf(member.inCampaignDirectory(c.folder.string()));
            const auto game = identityOf(member.inGameDirectory(m_game.string()));
            ASSERT_TRUE(backup && game && before[index]);
            // A link is the old game file itself; a copy is a file of its own.
            EXPECT_EQ(*backup == *before[index], linked);
            EXPECT_NE(*backup, *game);
            // The game keeps the files that the run does not replace.
            EXPECT_EQ(*game == *before[index], !isReplaced);
        }
        // Another program writes over a kept game file in place: the backup stays.
        const MissionFile kept = MissionFileSet::map(0);
        if (std::find(replaced.begin(), replaced.end(), kept) == replaced.end()) {
            writeBytes(kept.inGameDirectory(m_game.string()), "anders");
            EXPECT_EQ(readBytes(kept.inCampaignDirectory(c.folder.string())), gameBytes(kept));
        }
    }
#ifndef _WIN32
    fs::remove_all(memory, error);
#endif
}

#ifndef _WIN32
// Sets or clears the immutable flag of a file, which makes even root's rename over it fail.
// False where the file system or the process's rights do not allow it.
bool setImmutable(const fs::path& path, bool immutable)
{
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    int flags = 0;
    bool done = ::ioctl(descriptor, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        flags = immutable ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        done = ::ioctl(descriptor, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(descriptor);
    return done;
}

// A dialog under which the system refuses to replace one game file, from the moment the staged
// files are ready to be renamed in.
class RenameRefusingDialog : public FakeDialog {
public:
    fs::path refused;
    void runFileWork(const std::function<void(const ProgressReport& report)>& work) override
    {
        work([this](const InstallProgress& progress) {
            if (progress.step == InstallProgress::Step::Replacing)
                setImmutable(refused, true);
        });
    }
};

// The renames stop half-way: the game holds the new files up to the refused one and its old files
// from there on, and the backup still shares those old files with the game through its links.
// Installing that backup must still give the whole game back.
TEST_F(InstallRunTest, backupOfARunWhoseRenamesStoppedHalfWay_restoresTheWholeGame)
{
    const fs::path probe = dir() / "probe";
    writeBytes(probe, "");
    if (!setImmutable(probe, true) || !setImmutable(probe, false))
        GTEST_SKIP() << "this file system or user cannot make a file immutable";
    const MissionFile refused = MissionFileSet::text(4);
    RenameRefusingDialog dialog;
    dialog.folderText = backupFolder();
    dialog.refused = refused.inGameDirectory(m_game.string());
    try {
        runInstall(m_request, dialog, m_session);
        ADD_FAILURE() << "the run succeeded";
    } catch (const Error& error) {
        EXPECT_EQ(error.what(), FailureText);
    }
    setImmutable(dialog.refused, false);
    // The renames go in the order of the set: the maps, the scripts, the texts of missions 0 to 3.
    int replaced = 0;
    for (const MissionFile& member : MissionFileSet::all())
        replaced += readBytes(member.inGameDirectory(m_game.string())) == campaignBytes(member);
    EXPECT_EQ(replaced, 24);
    ASSERT_NE(findNode("Backup0"), nullptr);
    expectCompleteBackupIn(backupFolder());

    FakeDialog restore;
    restore.backup = false;
    m_request.campaignDirectory = storedPath(*findNode("Backup0"));
    runInstall(m_request, restore, m_session);

    EXPECT_EQ(restore.messages, (std::vector<std::string>{NoBackupText, SuccessText}));
    expectGameUnchanged();
    expectCompleteBackupIn(backupFolder());
    expectNoTemporaryFiles();
}
#endif

#ifndef _WIN32
// Another program leaves the catalogue so that it does not load whole while the backup is
// copied: the entry is refused with the load's message, no game file changes, and the file is
// not saved over.
TEST_F(InstallRunTest, catalogueLeftInvalidDuringTheBackup_refusesTheEntryAndKeepsTheGame)
{
    setCatalogue("Kampagnen\n\tMeine Kampagne\nBackups\n\tBackup0\n");
    const std::string invalid = "Kampagnen\r\n\t\t\tZu tief\r\nBackups\r\n\tBackup0\r\n";
    testing::CuedChild other([&] { writeBytes(cataloguePath(), invalid); });
    m_dialog.duringFileWork = [&] {
        if (!other.cued())
            EXPECT_TRUE(other.cue());
    };
    try {
        run();
        ADD_FAILURE() << "the run succeeded";
    } catch (const Error& error) {
        const std::string message = error.what();
        EXPECT_NE(message.find("Ungültige Ebene"), std::string::npos) << message;
        EXPECT_NE(message.find(catalogue_file::backupPathOf(cataloguePath())), std::string::npos)
            << message;
    }
    expectGameUnchanged();
    expectNoTemporaryFiles();
    EXPECT_EQ(readBytes(cataloguePath()), invalid);
    EXPECT_FALSE(m_dialog.closed);
}

// Makes writes beyond a file size fail, for this process only. Tests may run with rights that
// write into read-only files, so this stands in for a file that the run cannot write.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_saved);
        m_savedHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_saved;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_savedHandler);
    }

private:
    rlimit m_saved{};
    void (*m_savedHandler)(int) = nullptr;
};

constexpr rlim_t SizeLimit = 300'000;
const std::string TooLarge(400'000, 'x');

// The shared text is staged last, after every other file; its failure must still leave every
// game file as it was, add no entry, and leave no temporary file behind.
TEST_F(InstallRunTest, campaignFileThatCannotBeStaged_leavesTheGameWholeAndAddsNoEntry)
{
    writeBytes(MissionFileSet::sharedText().inCampaignDirectory(m_campaign.string()), TooLarge);
    {
        FileSizeLimit limit(SizeLimit);
        runExpectingFailure();
    }
    EXPECT_TRUE(m_dialog.messages.empty());
    EXPECT_FALSE(m_dialog.closed);
    // The entry would have come once everything was staged and on the disk.
    EXPECT_EQ(outline(m_tree), "Kampagnen\n\tMeine Kampagne\n");
    EXPECT_EQ(savedOutline(), "Kampagnen\n\tMeine Kampagne\n");
    EXPECT_FALSE(keyExists(std::string(settings::NodeKeysRoot) + "\\Backup010"));
    expectCompleteBackupIn(backupFolder());
    expectGameUnchanged();
    expectNoTemporaryFiles();
}

// A game file that the run keeps is copied into the backup, and that copy fails: no entry, and
// the game as it was.
TEST_F(InstallRunTest, failureWhileBackingUp_addsNoEntryAndLeavesTheGame)
{
    m_request.missions[4] = false;
    const MissionFile kept = MissionFileSet::map(4);
    writeBytes(kept.inGameDirectory(m_game.string()), TooLarge);
    {
        FileSizeLimit limit(SizeLimit);
        runExpectingFailure();
    }
    EXPECT_EQ(outline(m_tree), "Kampagnen\n\tMeine Kampagne\n");
    EXPECT_EQ(savedOutline(), "Kampagnen\n\tMeine Kampagne\n");
    EXPECT_FALSE(keyExists(std::string(settings::NodeKeysRoot) + "\\Backup010"));
    EXPECT_EQ(readBytes(kept.inGameDirectory(m_game.string())), TooLarge);
    for (const MissionFile& member : MissionFileSet::all()) {
        if (member != kept) {
            EXPECT_EQ(readBytes(member.inGameDirectory(m_game.string())), gameBytes(member));
        }
    }
    // The partial backup now holds Maps, so the same folder is refused next time.
    EXPECT_TRUE(fs::is_directory(fs::path(backupFolder()) / "Maps"));
}
#endif

} // namespace
} // namespace tavrolin::install
