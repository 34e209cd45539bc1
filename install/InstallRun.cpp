#include "install/InstallRun.h"

#include "base/Errors.h"
#include "catalogue/CatalogueFile.h"
#include "catalogue/CatalogueTree.h"
#include "catalogue/NodeKey.h"
#include "catalogue/NodeKeyClash.h"
#include "install/BlockCopy.h"
#include "install/FileSystem.h"
#include "install/GameFolderLock.h"
#include "install/StagedReplacement.h"
#include "store/SettingsAccessor.h"
#include "store/SettingsKeys.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace tavrolin::install {

namespace {

#ifdef _WIN32
constexpr char Separator = '\\';
#else
constexpr char Separator = '/';
#endif

constexpr const char* BackupsGroupText = "Backups";
constexpr const char* BackupNodePrefix = "Backup";

// One install run with its state: whether it is done, the backup node it added, and whether it
// has begun to replace the game's files.
class InstallRun {
public:
    InstallRun(const InstallRequest& request, InstallDialogPort& dialog, CatalogueTree& tree,
               const std::string& catalogueDirectory, RegistryBackend* store)
        : m_request(request), m_dialog(dialog), m_tree(tree),
          m_catalogueDirectory(catalogueDirectory), m_store(store)
    {
    }

    void run();
    const InstallResult& result() const { return m_result; }

private:
    void backUpGame();
    void confirmWithoutBackup();
    void lockGameFolder();
    void checkBeforeChanges(bool withGameFiles) const;
    void addBackupNode();
    void addBackupNodeToTree();
    bool removeBackupNodeFromTree(const std::string& text);
    void recordBackupFolder();
    void createBackupFolderLevels();
    void refuseFolderHoldingCampaign();
    void createSubFolders();
    void copyGameFiles(const std::string& folder, const ProgressReport& report);
    void verifyBackup(const std::string& folder, const ProgressReport& report);
    void installCampaign();
    int installSteps() const;
    void reportStep(const ProgressReport& report, InstallProgress::Step step,
                    const std::string& fileName);
    void removeBackupNode();
    void rollBackUnlessDone();
    std::string cataloguePath() const { return catalogue_file::pathIn(m_catalogueDirectory); }
    std::unique_ptr<SettingsAccessor> makeAccessor() const;
    std::string backupFolder() const { return m_dialog.backupFolderText(); }

    const InstallRequest& m_request;
    InstallDialogPort& m_dialog;
    CatalogueTree& m_tree;
    const std::string& m_catalogueDirectory;
    RegistryBackend* m_store;

    bool m_done = false;
    CatalogueNode* m_backupNode = nullptr;
    // Whether the backup node's key holds this run's folder: only then is it this run's to delete.
    bool m_backupKeyRecorded = false;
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
    addBackupNode();
    recordBackupFolder();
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
    if (withGameFiles) {
        for (const MissionFile& member : MissionFileSet::all()) {
            if (!BlockCopy::sourceReadable(member.inGameDirectory(m_request.gameDirectory)))
                throw Error(install_messages::Failure);
        }
    }
    const std::vector<MissionFile> members = MissionFileSet::forMissions(m_request.missions);
    size_t gameFiles = 0;
    for (const MissionFile& member : members) {
        const std::string source = member.inCampaignDirectory(m_request.campaignDirectory);
        if (!BlockCopy::sourceReadable(source))
            throw Error(install_messages::Failure);
        if (BlockCopy::sameFile(source, member.inGameDirectory(m_request.gameDirectory)))
            ++gameFiles;
    }
    if (gameFiles == members.size())
        throw Error(install_messages::Failure);
}

// Adds the backup node and saves the catalogue. When another program (another window of this
// one) has saved the catalogue since it was loaded, the file is loaded anew and the node added
// there instead, and the user is told.
void InstallRun::addBackupNode()
{
    addBackupNodeToTree();
    const auto outcome = catalogue_file::saveOrRepeat(m_tree, cataloguePath(), [this] {
        addBackupNodeToTree();
        return true;
    });
    if (outcome == catalogue_file::SaveOutcome::Repeated)
        m_dialog.showWarning(catalogue_file::reloadedAndRepeatedMessage(cataloguePath()));
}

// The group is the first node named exactly "Backups" in tree order; without one, a top-level
// group is made. The new node is named after the group's number of children, or the next number
// whose key no other node has: a key shared would show, and overwrite, another node's folder.
void InstallRun::addBackupNodeToTree()
{
    CatalogueNode* group = nullptr;
    m_tree.forEachInTreeOrder([&](CatalogueNode* node) {
        if (node->text() == BackupsGroupText) {
            group = node;
            return false;
        }
        return true;
    });
    if (!group)
        group = m_tree.addLastChild(nullptr, BackupsGroupText);
    m_dialog.selectNode(group);
    const int level = group->level() + 1;
    const int index = group->childCount();
    std::string text;
    for (int number = index;; ++number) {
        text = BackupNodePrefix + std::to_string(number);
        if (!nodeWithKey(m_tree, text, level, index))
            break;
    }
    m_backupNode = m_tree.addLastChild(group, text);
    m_dialog.selectNode(m_backupNode);
}

void InstallRun::recordBackupFolder()
{
    const std::string folder = backupFolder();
    auto settings = makeAccessor();
    settings->openKey(nodeKeyPath(*m_backupNode), true);
    m_backupKeyRecorded = true;
    settings->writeString(settings::NodePathValue, folder.substr(0, folder.size() - 1));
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
    removeBackupNode();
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

// Deletes the backup node's key with its "Path", if this run recorded it, then the node, and
// saves the catalogue; where another program changed the file meanwhile, the node is removed from
// the file as loaded anew. The group stays selected.
void InstallRun::removeBackupNode()
{
    CatalogueNode* node = m_backupNode;
    m_backupNode = nullptr;
    if (m_backupKeyRecorded) {
        m_backupKeyRecorded = false;
        auto settings = makeAccessor();
        if (settings->openKey(settings::NodeKeysRoot, false))
            settings->deleteKey(nodeKey(*node));
    }
    const std::string text = node->text();
    CatalogueNode* group = node->parent();
    m_tree.remove(node);
    m_dialog.selectNode(group);
    catalogue_file::saveOrRepeat(m_tree, cataloguePath(),
                                 [&] { return removeBackupNodeFromTree(text); });
}

// Removes the last node of the text from the first "Backups" group, where the run saved it.
bool InstallRun::removeBackupNodeFromTree(const std::string& text)
{
    CatalogueNode* group = nullptr;
    m_tree.forEachInTreeOrder([&](CatalogueNode* node) {
        if (node->text() == BackupsGroupText) {
            group = node;
            return false;
        }
        return true;
    });
    for (int row = group ? group->childCount() - 1 : -1; row >= 0; --row) {
        if (group->child(row)->text() == text) {
            m_tree.remove(group->child(row));
            m_dialog.selectNode(group);
            return true;
        }
    }
    return false;
}

// Once a game file has been replaced, the backup node is the user's way back and stays.
void InstallRun::rollBackUnlessDone()
{
    if (!m_done && m_backupNode && !m_gameChanged)
        removeBackupNode();
}

std::unique_ptr<SettingsAccessor> InstallRun::makeAccessor() const
{
    return m_store ? std::make_unique<SettingsAccessor>(*m_store)
                   : std::make_unique<SettingsAccessor>();
}

} // namespace

InstallResult runInstall(const InstallRequest& request, InstallDialogPort& dialog,
                         CatalogueTree& tree, const std::string& catalogueDirectory,
                         RegistryBackend* store)
{
    InstallRun run(request, dialog, tree, catalogueDirectory, store);
    run.run();
    return run.result();
}

} // namespace tavrolin::install
