#include "install/InstallRun.h"

#include "base/Errors.h"
#include "catalogue/CatalogueSession.h"
#include "install/BlockCopy.h"
#include "install/FileSystem.h"
#include "install/GameFolderLock.h"
#include "install/StagedReplacement.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace tavrolin::install {

namespace {

#ifdef _WIN32
constexpr char Separator = '\\';
#else
constexpr char Separator = '/';
#endif

// The message with its two places filled: the folder, then the files it lacks. A "%s" in the
// folder's name stays as it is.
std::string withFolderAndFiles(std::string_view pattern, const std::string& folder,
                               const std::string& files)
{
    std::string text(pattern);
    const size_t first = text.find("%s");
    text.replace(first, 2, folder);
    const size_t second = text.find("%s", first + folder.size());
    text.replace(second, 2, files);
    return text;
}

// One install run with its state: whether it is done, the backup entry it added, and whether
// it has begun to replace the game's files.
class InstallRun {
public:
    InstallRun(const InstallRequest& request, InstallDialogPort& dialog, CatalogueSession& catalogue)
        : m_request(request), m_dialog(dialog), m_catalogue(catalogue)
    {
    }

    void run();
    const InstallResult& result() const { return m_result; }

private:
    void backUpGame();
    void confirmWithoutBackup();
    void lockGameFolder();
    void checkBeforeChanges(bool withGameFiles) const;
    void refuseCatalogueThatCannotTakeTheEntry();
    void addBackupEntry();
    void createBackupFolderLevels();
    void refuseFolderHoldingCampaign();
    void createSubFolders();
    void copyGameFiles(const std::string& folder, const ProgressReport& report);
    void verifyBackup(const std::string& folder, const ProgressReport& report);
    void installCampaign();
    int installSteps() const;
    void reportStep(const ProgressReport& report, InstallProgress::Step step,
                    const std::string& fileName);
    void removeBackupEntry();
    void rollBackUnlessDone();
    std::string backupFolder() const { return m_dialog.backupFolderText(); }
    // Tells the user what an edit of the catalogue came to, where it has something to tell.
    void tell(const EditResult& result);

    const InstallRequest& m_request;
    InstallDialogPort& m_dialog;
    CatalogueSession& m_catalogue;

    bool m_done = false;
    // Where the backup entry that this run added stands; found again there, never held.
    std::optional<NodePlace> m_backupEntry;
    bool m_gameChanged = false;
    // The backup's files, compared but not yet written through, and the folders whose entries
    // the backup added.
    std::vector<std::string> m_unsyncedBackup;
    std::vector<std::string> m_unsyncedBackupFolders;
    InstallResult m_result;
    int m_stepsDone = 0;
    int m_stepsTotal = 0;
    BlockCopy m_copy;
    std::unique_ptr<GameFolderLock> m_lock;
};

void InstallRun::run()
{
    try {
        if (m_dialog.backupWanted())
            backUpGame();
        else
            confirmWithoutBackup();
        installCampaign();
        m_dialog.showInformation(install_messages::Success);
        m_done = true;
        m_dialog.closeDialog();
    } catch (const IoFailure&) {
        if (!m_dialog.backupWanted())
            m_done = true;
        rollBackUnlessDone();
        throw Error(install_messages::Failure);
    } catch (...) {
        rollBackUnlessDone();
        throw;
    }
}

void InstallRun::backUpGame()
{
    if (backupFolder().empty()) {
        m_dialog.showError(install_messages::NoBackupFolder);
        m_done = true;
        throw SilentAbort();
    }
    if (const std::string folder = backupFolder(); folder.back() != Separator)
        m_dialog.setBackupFolderText(folder + Separator);

    lockGameFolder();
    checkBeforeChanges(true);
    refuseCatalogueThatCannotTakeTheEntry();
    createBackupFolderLevels();
    refuseFolderHoldingCampaign();
    createSubFolders();
    // Nothing can change the folder field while the file work runs.
    const std::string folder = backupFolder();
    m_stepsTotal = 2 * MissionFileSet::MemberCount + installSteps();
    m_dialog.runFileWork([&](const ProgressReport& report) {
        copyGameFiles(folder, report);
        verifyBackup(folder, report);
    });
}

void InstallRun::confirmWithoutBackup()
{
    if (!m_dialog.confirmWithoutBackup(install_messages::NoBackupWarning)) {
        m_done = true;
        throw SilentAbort();
    }
    lockGameFolder();
    checkBeforeChanges(false);
}

// Another run into the same game, in this program or another, would mix its files with ours, and
// its clean-up of leftovers could take what this run stages: the game is this run's alone until it
// ends. A lock file that cannot be made is a failure of the file system like any other.
void InstallRun::lockGameFolder()
{
    m_lock = GameFolderLock::tryAcquire(m_request.gameDirectory);
    if (m_lock)
        return;
    m_dialog.showWarning(install_messages::GameFolderBusy);
    m_done = true;
    throw SilentAbort();
}

// A missing member would otherwise show only part-way, so every source is tried before anything
// changes. A campaign folder that is the game's own Data folder under another name (a link,
// another letter case, hard links) would copy each file onto itself; it is refused here as well.
// Only some campaign files that are game files are the mark of a backup whose run ended between
// its first and its last rename, with the rest of the game's files still linked: that backup
// must install, and staging copies those files safely.
void InstallRun::checkBeforeChanges(bool withGameFiles) const
{
    // Each cause is named with what it concerns: no game folder, the game's files, the
    // campaign's files.
    if (m_request.gameDirectory.empty())
        throw Error(install_messages::NoGameFolder);
    const auto missingNames = [](const std::vector<std::string>& relative) {
        std::string names;
        for (const std::string& path : relative) {
            if (!names.empty())
                names += ", ";
            // "\Txt\Ongame.ger" as the system writes it.
            for (const char c : path.substr(1))
                names += c == '\\' ? Separator : c;
        }
        return names;
    };
    std::vector<std::string> missingGameFiles;
    if (withGameFiles || !folderExists(joinPath(m_request.gameDirectory, "\\Data"))) {
        for (const MissionFile& member : MissionFileSet::all()) {
            if (!BlockCopy::sourceReadable(member.inGameDirectory(m_request.gameDirectory)))
                missingGameFiles.push_back(member.gameRelativePath());
        }
    }
    if (!missingGameFiles.empty())
        throw Error(withFolderAndFiles(install_messages::GameFilesMissing, m_request.gameDirectory,
                                       missingNames(missingGameFiles)));
    const std::vector<MissionFile> members = MissionFileSet::forMissions(m_request.missions);
    std::vector<std::string> missingCampaignFiles;
    size_t gameFiles = 0;
    for (const MissionFile& member : members) {
        const std::string source = member.inCampaignDirectory(m_request.campaignDirectory);
        if (!BlockCopy::sourceReadable(source)) {
            missingCampaignFiles.push_back(member.campaignRelativePath());
            continue;
        }
        if (BlockCopy::sameFile(source, member.inGameDirectory(m_request.gameDirectory)))
            ++gameFiles;
    }
    if (!missingCampaignFiles.empty())
        throw Error(withFolderAndFiles(install_messages::CampaignFilesMissing,
                                       m_request.campaignDirectory,
                                       missingNames(missingCampaignFiles)));
    if (gameFiles == members.size())
        throw Error(install_messages::Failure);
}

// A catalogue that another program left so that it did not load whole takes no entry: the run
// stops before it copies anything, with the load's message.
void InstallRun::refuseCatalogueThatCannotTakeTheEntry()
{
    m_catalogue.reloadIfChanged();
    if (!m_catalogue.editable())
        throw Error(m_catalogue.loadProblem());
}

// The backup is complete, compared and written through: its entry goes into the catalogue, the
// folder without its separator at the end stored with it, and is selected. Where the catalogue
// refuses it, nothing of the game has changed yet, and the run ends there.
void InstallRun::addBackupEntry()
{
    const std::string folder = backupFolder();
    BackupRecord record = m_request.gameHeld;
    record.madeAt = backupTimestamp(std::chrono::system_clock::now());
    record.fileCount = static_cast<int>(m_result.backup.size());
    const EditResult result =
        m_catalogue.addBackupEntry(folder.substr(0, folder.size() - 1), record);
    tell(result);
    if (!result.made()) {
        m_done = true;
        throw SilentAbort();
    }
    m_backupEntry = result.entry;
    CatalogueNode* entry = nullptr;
    if (findPlace(m_catalogue.tree(), result.entry, entry))
        m_dialog.selectNode(entry);
}

void InstallRun::tell(const EditResult& result)
{
    for (const std::string& notice : result.notices)
        m_dialog.showWarning(notice);
    if (result.message.empty())
        return;
    if (result.outcome == EditResult::Outcome::Refused)
        m_dialog.showError(result.message);
    else
        m_dialog.showWarning(result.message);
}

// Each level of the folder is tried in turn, at every separator from the second on; the first
// separator (after a drive or at the root) never ends a level. Failures show in the next steps.
// The folder that holds a level made here is written through with the backup.
void InstallRun::createBackupFolderLevels()
{
    const std::string folder = backupFolder();
    if (folderExists(folder))
        return;
    int separators = 0;
    for (size_t position = 0; position < folder.size(); ++position) {
        if (folder[position] == Separator && ++separators >= 2) {
            const std::string level = folder.substr(0, position);
            if (tryCreateFolder(level))
                m_unsyncedBackupFolders.push_back(level.substr(0, level.rfind(Separator) + 1));
        }
    }
}

void InstallRun::refuseFolderHoldingCampaign()
{
    if (!folderExists(joinPath(backupFolder(), "\\Maps")))
        return;
    m_dialog.showWarning(install_messages::FolderHoldsCampaign);
    m_done = true;
    throw SilentAbort();
}

// Leaves the backup folder as the working folder.
void InstallRun::createSubFolders()
{
    setWorkingFolder(backupFolder());
    createFolder("Maps");
    for (const char* name : {"Missions", "Txt"}) {
        if (!folderExists(joinPath(backupFolder(), std::string("\\") + name))) {
            setWorkingFolder(backupFolder());
            createFolder(name);
        }
    }
}

// A game file that the run replaces is linked into the backup where the system lets it (see
// runInstall); every other one, and one whose link is refused, is copied.
void InstallRun::copyGameFiles(const std::string& folder, const ProgressReport& report)
{
    const std::vector<MissionFile> replaced = MissionFileSet::forMissions(m_request.missions);
    for (const MissionFile& member : MissionFileSet::all()) {
        reportStep(report, InstallProgress::Step::BackingUp, member.fileName());
        const std::string gameFile = member.inGameDirectory(m_request.gameDirectory);
        const std::string backupFile = member.inCampaignDirectory(folder);
        const bool linkable = m_request.linkReplacedFiles &&
                              std::find(replaced.begin(), replaced.end(), member) != replaced.end();
        if (linkable && StagedReplacement::linkReplacedFile(gameFile, backupFile)) {
            m_result.backup.push_back({member, BackupWay::Linked});
        } else {
            m_copy.copy(gameFile, backupFile);
            m_result.backup.push_back({member, BackupWay::Copied});
        }
    }
}

// Every backup file must read back as the game file it came from, and reach the disk before the
// first game file changes: the backup node is the user's only way back. The copies started
// writing themselves to the disk as they were made; they are compared meanwhile, and synced
// together with the campaign's staged files (see installCampaign), so that the disk need not
// be waited for twice. A link holds the game file's own bytes; it is compared all the same, and
// its name reaches the disk with the backup's folders, which are synced along with the files.
void InstallRun::verifyBackup(const std::string& folder, const ProgressReport& report)
{
    m_unsyncedBackupFolders.push_back(resolvePath(folder));
    for (const char* name : {"\\Maps", "\\Missions", "\\Txt"})
        m_unsyncedBackupFolders.push_back(resolvePath(joinPath(folder, name)));
    for (const MissionFile& member : MissionFileSet::all()) {
        reportStep(report, InstallProgress::Step::CheckingBackup, member.fileName());
        m_unsyncedBackup.push_back(resolvePath(member.inCampaignDirectory(folder)));
        if (!m_copy.sameContents(member.inGameDirectory(m_request.gameDirectory),
                                 m_unsyncedBackup.back()))
            throw IoFailure("Sicherung " + m_unsyncedBackup.back() + " weicht ab",
                            std::make_error_code(std::errc::io_error));
    }
}

// All files are staged beside their targets first; a failure there leaves every game file as it
// was. Only then are they renamed over the game's files. From the first rename on, the backup
// node stays whatever happens, since it names the only complete copy of the old files.
void InstallRun::installCampaign()
{
    if (m_stepsTotal == 0)
        m_stepsTotal = installSteps();
    StagedReplacement replacement(m_copy, *m_lock);
    m_dialog.runFileWork([&](const ProgressReport& report) {
        for (const MissionFile& member : MissionFileSet::forMissions(m_request.missions)) {
            reportStep(report, InstallProgress::Step::Copying, member.fileName());
            replacement.stage(member.inCampaignDirectory(m_request.campaignDirectory),
                              member.inGameDirectory(m_request.gameDirectory));
        }
        replacement.verify(
            [&](const std::string& fileName) {
                reportStep(report, InstallProgress::Step::Checking, fileName);
            },
            m_unsyncedBackup, m_unsyncedBackupFolders);
    });
    // The backup is complete, compared and on the disk: its entry goes into the catalogue now,
    // before the first game file changes, on this thread, where the catalogue lives.
    if (m_dialog.backupWanted())
        addBackupEntry();
    m_dialog.runFileWork([&](const ProgressReport& report) {
        m_gameChanged = true;
        reportStep(report, InstallProgress::Step::Replacing, {});
        replacement.commit();
    });
}

// Copying and comparing each file of the campaign, and replacing them all at once.
int InstallRun::installSteps() const
{
    return 2 * static_cast<int>(MissionFileSet::forMissions(m_request.missions).size()) + 1;
}

void InstallRun::reportStep(const ProgressReport& report, InstallProgress::Step step,
                            const std::string& fileName)
{
    report(InstallProgress{step, fileName, m_stepsDone++, m_stepsTotal});
}

// Removes the backup entry with its key again; where another program changed the catalogue
// meanwhile, from the file as loaded anew, where the entry still stands. The group stays
// selected.
void InstallRun::removeBackupEntry()
{
    const NodePlace place = *std::exchange(m_backupEntry, std::nullopt);
    tell(m_catalogue.removeEntry(place));
    NodePlace group = place;
    group.steps.pop_back();
    CatalogueNode* node = nullptr;
    if (findPlace(m_catalogue.tree(), group, node))
        m_dialog.selectNode(node);
}

// Once a game file has been replaced, the backup entry is the user's way back and stays.
void InstallRun::rollBackUnlessDone()
{
    if (!m_done && m_backupEntry && !m_gameChanged) {
        // The failure that ended the run is the one to report; an entry that cannot go names a
        // complete backup all the same.
        try {
            removeBackupEntry();
        } catch (const std::exception&) {
        }
    }
}

} // namespace

InstallResult runInstall(const InstallRequest& request, InstallDialogPort& dialog,
                         CatalogueSession& catalogue)
{
    InstallRun run(request, dialog, catalogue);
    run.run();
    return run.result();
}

} // namespace tavrolin::install
