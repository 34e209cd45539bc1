#pragma once

#include "catalogue/BackupRecord.h"
#include "catalogue/CatalogueTree.h"
#include "catalogue/KeyChanges.h"
#include "catalogue/KeyPlan.h"
#include "catalogue/NodePlace.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tavrolin {

class FileLock;
class RegistryBackend;

// What an edit of the catalogue came to.
struct EditResult {
    enum class Outcome {
        // Made and saved.
        Done,
        // Another program had changed the file: it was loaded anew, and the edit was made there
        // and saved.
        Repeated,
        // Another program had changed the file: it was loaded anew, and the edit's entry does not
        // stand there any more; nothing was made.
        NotRepeated,
        // Not made, for the reason the message gives: two entries would meet in one key, or a
        // name that the store would read otherwise.
        Refused,
    };
    Outcome outcome = Outcome::Done;
    // What to tell the user; empty for Done.
    std::string message;
    // Told before the message: what finishing a rename that was still waiting came to.
    std::vector<std::string> notices;
    // The entry that the edit made or changed, where it stands now; no steps for none (and for
    // the top level).
    NodePlace entry;
    bool hasEntry = false;
    // Keys of no entry that stood where an entry's key goes, moved aside by this edit.
    std::vector<key_changes::SetAside> setAside;

    bool made() const { return outcome == Outcome::Done || outcome == Outcome::Repeated; }
};

// Hears of every change of the session's catalogue, whatever made it.
class CatalogueSessionListener {
public:
    virtual ~CatalogueSessionListener() = default;
    // The tree was loaded from the file, at the start or anew after another program's change.
    virtual void catalogueReloaded() {}
    // An edit was made and saved: entries added, removed, renamed or moved, and their keys
    // with them.
    virtual void catalogueEdited() {}
    // The folder stored for the entry changed.
    virtual void folderStored(const CatalogueNode& node) { (void)node; }
};

// The one owner of the catalogue: the tree, its file Campaigns.itm and the folders that the
// settings store keeps for its entries under node keys. Everything else reads the catalogue here
// and changes it only through the operations below.
//
// Every operation is all or nothing across the tree, the file and the store. It works out the
// complete key change of the whole tree first (every entry whose text, level or index changes),
// refuses an edit after which two entries would meet in one key, applies the key changes in one
// transaction of the store, changes the tree and saves the file; where the save fails or is
// refused, the tree and every key go back. Where another program has changed the file, it is
// loaded anew first and the edit is made there, where its entry still stands under the same
// texts at the same places. Operations address entries by place (NodePlace) and find them again;
// no node is held across a reload.
//
// A file that did not load whole is never saved over: every edit is refused with the load's
// message, which names the copy kept beside it, until the file is repaired (it is loaded anew
// as soon as it changes).
class CatalogueSession {
public:
    using StoreOpener = std::function<std::unique_ptr<RegistryBackend>()>;

    static constexpr const char* BackupsGroupText = "Backups";
    static constexpr const char* BackupEntryPrefix = "Backup";

    // directory: the folder of Campaigns.itm. openStore: the settings store for each operation;
    // empty means the platform's store.
    explicit CatalogueSession(std::string directory, StoreOpener openStore = {});
    ~CatalogueSession();
    CatalogueSession(const CatalogueSession&) = delete;
    CatalogueSession& operator=(const CatalogueSession&) = delete;

    // The tree, for reading and for views to observe; changed only through the operations.
    CatalogueTree& tree() { return m_tree; }
    const CatalogueTree& tree() const { return m_tree; }
    const std::string& directory() const { return m_directory; }
    std::string filePath() const;
    // The lock file beside Campaigns.itm that an edit holds.
    std::string lockPath() const;
    std::unique_ptr<RegistryBackend> openStore() const;

    // Points the session at the catalogue in another folder: the tree is emptied, and the next
    // load (or edit) reads that folder's file.
    void setDirectory(std::string directory);

    void addListener(CatalogueSessionListener* listener);
    void removeListener(CatalogueSessionListener* listener);

    // Loads the file into the tree. Throws Error with the load's message; where the file exists
    // but did not load whole, the message also says that the catalogue is kept from changes and
    // names the copy kept beside it. A missing file gives an empty catalogue that the first
    // edit saves, after the same Error.
    void load();
    // Loads the file anew when another program changed it, after finishing waiting renames;
    // true when it did. Throws as load().
    bool reloadIfChanged();
    // Whether edits may be made: false while the file did not load whole.
    bool editable() const { return m_loadProblem.empty(); }
    // The message that refuses edits while the file did not load whole.
    const std::string& loadProblem() const { return m_loadProblem; }

    // The folder stored for an entry ("Path" of its node key), empty when it has none. Throws
    // Error when the store cannot be read.
    std::string folderOf(const CatalogueNode& node) const;
    // The same, empty also when the store cannot be read.
    std::string folderOfOrEmpty(const CatalogueNode& node) const;
    // Whether the entry has a key in the store.
    bool hasKey(const CatalogueNode& node) const;
    // The key of an entry as the store holds it now: its node key, or the one from before a
    // rename that is still waiting.
    std::string keyOf(const CatalogueNode& node) const;
    // The first other entry that shares the entry's key, and with it its folder; nullptr when
    // none does.
    const CatalogueNode* entrySharingKey(const CatalogueNode& node) const;

    // Why a name cannot be an entry's text, or empty when it can: a backslash at the start or
    // the end, or two in a row, which the store would read as another key.
    static std::string nameProblem(const std::string& text);

    // A new entry of text, the last child of parent (no steps: the top level). The new entry has
    // no key; a leftover key where its key would be is set aside.
    EditResult addEntry(const NodePlace& parent, const std::string& text);
    // Removes the entry (a leaf) with its key; the later siblings' keys move down by one index,
    // at the top level too.
    EditResult removeEntry(const NodePlace& place);
    // Moves the entry with its subtree to row among the children of newParent (no steps: the top
    // level), row counted without the entry.
    EditResult moveEntry(const NodePlace& place, const NodePlace& newParent, int row);
    // Stores the folder for the entry.
    EditResult storeFolder(const NodePlace& place, const std::string& folder);
    // A campaign from an archive or a dropped folder: a new last child of group (no steps: the
    // top level; a group that is gone: the top level too) with its folder stored. Its text is
    // name, made fit for a key, or the first of "name (2)", "name (3)" ... whose key no entry
    // has.
    EditResult addCampaign(const NodePlace& group, const std::string& name,
                           const std::string& folder);

    // An in-place rename: the tree shows the text at once; the key and the file follow when
    // finishPendingRenames runs (the window's delay, or before any other operation). Returns
    // the refusal, changing nothing, where the name is unfit or its key another entry's; else
    // empty.
    std::string renameProblem(const CatalogueNode& node, const std::string& text) const;
    std::string beginRename(CatalogueNode& node, const std::string& text);
    bool hasPendingRenames() const { return !m_pendingRenames.empty(); }
    // Moves the keys of every waiting rename and saves, as one edit. Refused or failed, the
    // entries take their old texts back.
    EditResult finishPendingRenames();

    // Backups. The number of the next backup, for its entry "Backup<n>" under "Backups" and its
    // folder "Backups/Backup<n>" beside the catalogue alike: above every number that an entry
    // of the group bears, at least the group's number of entries, and one whose folder does not
    // exist and whose key no entry has.
    int nextBackupNumber() const;
    // The folder to propose for the next backup, "Backup<n>" in backupsFolder(); empty when
    // that is not known.
    std::string proposedBackupFolder() const;
    // The folder that new backups are proposed in: the one kept in the settings store, else
    // "Backups" in the catalogue folder (empty while that is not known either).
    std::string backupsFolder() const;
    // The folder kept for backups as stored, "~" not expanded; empty for the default.
    std::string storedBackupsFolder() const;
    // Keeps the folder for later backups; empty goes back to the default. Throws Error when
    // the store cannot be written.
    void storeBackupsFolder(const std::string& folder);
    // Adds the entry of a complete backup in folder, under the first entry named "Backups"
    // (made at the top level when missing), with the folder stored and, where record is given,
    // the record beside it, in the same transaction. Its number is the one of the folder's name
    // where that is "Backup<n>" and no entry of the group bears it, else nextBackupNumber().
    EditResult addBackupEntry(const std::string& folder,
                              const std::optional<BackupRecord>& record = std::nullopt);
    // The record that the install run kept beside the entry's folder; nullopt for an entry
    // without one, and where the store cannot be read.
    std::optional<BackupRecord> backupRecordOf(const CatalogueNode& node) const;
    // Whether the entry is a backup: a child of the "Backups" group, or one with a record.
    bool isBackupEntry(const CatalogueNode& node) const;
    // The backup of the game's own files: of the entries whose record says that the game held
    // its own files and that have a folder, the one made first (the first in tree order among
    // equals); nullptr when there is none.
    CatalogueNode* originalBackup() const;

    // The catalogue folder itself. The files that belong to it and move with it.
    static constexpr const char* ReadmeFileName = "Readme.txt";
    static constexpr const char* UnpackedCampaignsFolderName = "Kampagnen";
    // The two groups a new catalogue starts with.
    static constexpr const char* StartingCatalogue = "Alternative Kampagnen\r\nBackups\r\n";

    // Makes directory the catalogue folder, kept in the settings store for later starts, and
    // loads its Campaigns.itm; where it has none, one with the two starting groups is made
    // there first. Waiting renames are finished before. Throws Error, changing nothing, where
    // the file cannot be made or the store not written; a file that then does not load is
    // reported as load() does, with the folder changed.
    void openCatalogueIn(const std::string& directory);
    // Moves the catalogue to newDirectory (made where missing): Campaigns.itm, the readme and
    // the folder of unpacked campaigns, each where present; every stored folder that lies in a
    // moved folder is rewritten to its new place (keys of no entry too), and the catalogue
    // folder is kept in the store. All or nothing: the files are renamed (copied where they
    // cross file systems, the originals removed once everything else is done), then the store
    // changes in one transaction; where a step fails, every file goes back and every value keeps
    // its text, and Error names the cause. Refused, changing nothing, where newDirectory is the
    // catalogue folder, lies inside a folder that would move, or already holds one of the
    // files. Done, the message names what moved and how many folders were rewritten.
    EditResult moveCatalogue(const std::string& newDirectory);

private:
    // backupRecordOf, read through an open store.
    std::optional<BackupRecord> backupRecordIn(RegistryBackend& store,
                                               const CatalogueNode& node) const;
    struct PendingRename;
    struct Prepared;

    // Runs one edit: see the class comment. prepare works out the edit on the tree as it is,
    // reloaded tells it that the tree was loaded anew for it.
    EditResult runEdit(const std::function<Prepared(bool reloaded)>& prepare);
    void refuseWhilePartial() const;
    // Loads the file; records whether it loaded whole. Throws Error.
    void loadFile();
    void finishRenamesBefore(EditResult& result);
    int backupNumberFor(const std::string& folder, const CatalogueNode* group) const;
    CatalogueNode* backupsGroup() const;
    // Holds the catalogue's lock file while an edit runs, so that two programs on one catalogue
    // make their edits one after the other; re-entrant within the session.
    class EditLock;

    std::string m_directory;
    StoreOpener m_openStore;
    CatalogueTree m_tree;
    std::string m_loadProblem;
    // Whether the file was loaded once; an edit before that loads it first.
    bool m_loaded = false;
    std::vector<PendingRename> m_pendingRenames;
    std::vector<CatalogueSessionListener*> m_listeners;
    std::unique_ptr<FileLock> m_lock;
    int m_lockDepth = 0;
};

} // namespace tavrolin
