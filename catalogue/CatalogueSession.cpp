/*
 * Keeps one catalogue tree in step with its file and with the store, whose keys are made from an
 * entry's text, level and index, so that an edit of the tree can also move keys. The operations on
 * entries hand runEdit a function that finds its nodes and describes the edit; runEdit locks,
 * reloads a changed file, applies the key changes, edits the tree and saves, and takes the steps
 * back when the save fails. Renames show in the tree at once and wait until a later call finishes
 * them. Opening and moving a catalogue end with setDirectory and loadFile.
 */
#include "catalogue/CatalogueSession.h"

#include "base/Errors.h"
#include "base/FileLock.h"
#include "base/HomeFolder.h"
#include "base/PlatformFile.h"
#include "catalogue/CatalogueFile.h"
#include "catalogue/CatalogueRelocation.h"
#include "catalogue/NodeKey.h"
#include "catalogue/NodeKeyClash.h"
#include "store/RegistryBackend.h"
#include "store/RegistryTransaction.h"
#include "store/SettingsAccessor.h"
#include "store/SettingsKeys.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <optional>

namespace tavrolin {

namespace {

#ifdef _WIN32
constexpr char Separator = '\\';
#else
constexpr char Separator = '/';
#endif

constexpr const char* kChangedAgainAndAgain =
    "Die Datei %s wird gerade immer wieder von einem anderen Programm geändert. Ihre Änderung "
    "wurde nicht gespeichert; bitte versuchen Sie es gleich noch einmal.";
constexpr const char* kLockedByAnother =
    "Der Katalog %s wird gerade von einem anderen Programm geändert. Ihre Änderung wurde nicht "
    "gespeichert; bitte versuchen Sie es gleich noch einmal.";
// How long an edit waits for another program's edit of the same catalogue to end.
constexpr int kLockWaitMilliseconds = 5000;
constexpr const char* kNameProblem =
    "Eine Bezeichnung darf nicht mit \"\\\" beginnen oder enden und keine zwei \"\\\" "
    "nacheinander enthalten: Der Einstellungsspeicher läse ihre Verzeichnisangabe sonst unter "
    "einem anderen Schlüssel. Bitte wählen Sie eine andere Bezeichnung!";
constexpr const char* kHasChildren =
    "Der gewählte Knoten enthält untergeordnete Elemente, die eventuell Daten von Kampagnen "
    "enthalten. Er kann nicht gelöscht werden!";
constexpr const char* kEntryGone = "Der Eintrag steht nicht mehr im Katalog.";
constexpr const char* kSharedKey =
    "\"%s\" hat denselben Schlüssel wie ein anderer Eintrag: Eine Verzeichnisangabe gälte für "
    "beide. Bitte benennen Sie einen der beiden Einträge um und speichern Sie dann erneut!";

// The text becomes m_loadProblem, so the user meets it again when an edit is refused.
std::string partialLoadMessage(const std::string& reason, const std::string& path)
{
    return reason + "\n\nDie Datei " + path +
           " wurde nur zum Teil geladen. Damit nichts von ihr verloren geht, wird sie nicht "
           "überschrieben: Der Katalog lässt sich nicht ändern, bis die Datei repariert ist. Eine "
           "Kopie der Datei liegt in " +
           catalogue_file::backupPathOf(path) +
           ". Sobald die Datei repariert ist, lädt Tavrolin sie neu.";
}

// Names no copy of the file, as load makes one only when it stops after emptying the tree.
std::string unreadableMessage(const std::string& reason, const std::string& path)
{
    return reason + "\n\nDie Datei " + path +
           " ist vorhanden, ließ sich aber nicht lesen. Damit nichts von ihr verloren geht, wird "
           "sie nicht überschrieben: Der Katalog lässt sich nicht ändern, bis sie wieder lesbar "
           "ist.";
}

bool pathExists(const std::string& path)
{
    // This form of exists answers false where the path cannot be looked at, instead of throwing.
    std::error_code error;
    return std::filesystem::exists(platform_file::pathFromUtf8(path), error);
}

// The number n of a text "Backup<n>", or nullopt.
std::optional<int> backupNumberOf(std::string_view text)
{
    const std::string_view prefix = CatalogueSession::BackupEntryPrefix;
    // At least one and at most nine digits may follow the prefix, so the number stays below
    // 1,000,000,000 and fits an int.
    if (text.size() <= prefix.size() || text.size() > prefix.size() + 9 ||
        text.substr(0, prefix.size()) != prefix)
        return std::nullopt;
    int number = 0;
    for (const char digit : text.substr(prefix.size())) {
        if (!std::isdigit(static_cast<unsigned char>(digit)))
            return std::nullopt;
        // "Backup12" gives 1, then 1 * 10 + 2 = 12. Leading zeros vanish: "Backup007" gives 7.
        number = number * 10 + (digit - '0');
    }
    return number;
}

// The last component of a folder path, without separators at its end.
std::string lastComponent(std::string folder)
{
    while (!folder.empty() && (folder.back() == '/' || folder.back() == '\\'))
        folder.pop_back();
    // Both separators count on either platform: "C:\a/Backup3/" gives "Backup3".
    const size_t separator = folder.find_last_of("/\\");
    return separator == std::string::npos ? folder : folder.substr(separator + 1);
}

bool sameTextIgnoringCase(std::string_view a, std::string_view b)
{
    // Goes through the form in which keys are compared, so that texts match by the same rule as
    // keys.
    return comparableNodeKey(std::string(a)) == comparableNodeKey(std::string(b));
}

} // namespace

// An in-place rename waiting for its key move. node stays valid until the tree is loaded anew;
// a load finds it again by its place with the texts from when the edit was accepted.
struct CatalogueSession::PendingRename {
    CatalogueNode* node;
    // The key under which the store still holds the entry's data; keyOf answers with it while the
    // rename waits.
    std::string oldKey;
    NodePlace oldPlace;
    std::string oldText;
    std::string newText;
};

// One edit, worked out on the tree as it stands.
struct CatalogueSession::Prepared {
    // Set where the edit ends before anything changes.
    std::optional<EditResult> ended;
    // The keys that the edit makes, moves or gives up; runEdit has the plan made from them before
    // the store is touched.
    std::vector<key_plan::Change> changes;
    key_plan::Edit kind = key_plan::Edit::Adding;
    std::vector<key_changes::FolderWrite> writes;
    // Makes the edit in the tree, and takes it back.
    std::function<void()> make = [] {};
    // Has to restore the tree as it stood before the edit, since runEdit calls it when the save
    // fails. These functions may hold node pointers, because runEdit asks for a fresh Prepared
    // after a reload.
    std::function<void()> unmake = [] {};
    // Whether the tree shows the edit already (renames waiting): a refusal then takes it back.
    bool madeAlready = false;
    // Whether the file changes; a stored folder alone changes only the store.
    bool saves = true;
    // The entry that the edit made or changed, once made.
    std::function<const CatalogueNode*()> entry = [] { return nullptr; };
};

CatalogueSession::CatalogueSession(std::string directory, StoreOpener openStore)
    : m_directory(std::move(directory)), m_openStore(std::move(openStore))
{
}

// Defined here, where PendingRename is complete: destroying the list of waiting renames needs the
// whole type.
CatalogueSession::~CatalogueSession() = default;

// Forgets the old catalogue without saving it or loading the new one. Waiting renames are dropped,
// so openCatalogueIn and moveCatalogue finish them first. With m_loaded unset, runEdit loads the
// new file before it edits anything.
void CatalogueSession::setDirectory(std::string directory)
{
    m_directory = std::move(directory);
    // Dropped before the tree is cleared, as each rename points to one of its nodes.
    m_pendingRenames.clear();
    m_loadProblem.clear();
    m_loaded = false;
    m_tree.clear();
    // The stamp belongs to the old path; without it the tree counts as not loaded from a file.
    m_tree.setFileStamp({});
}

std::string CatalogueSession::filePath() const
{
    return catalogue_file::pathIn(m_directory);
}

std::string CatalogueSession::lockPath() const
{
    // Beside the catalogue file, so that programs working on the same folder meet at the same
    // lock.
    return m_directory + Separator + ".Campaigns.itm.lock";
}

// Holds the lock file for the length of an edit and may be nested: runEdit finishes waiting
// renames through a second runEdit. m_lockDepth counts the holders; going from 0 to 1 acquires the
// lock, going back from 1 to 0 releases it, and the steps between leave it alone.
class CatalogueSession::EditLock {
public:
    explicit EditLock(CatalogueSession& session) : m_session(session)
    {
        // An outer holder has the lock already, or went on without one.
        if (m_session.m_lockDepth++ > 0)
            return;
        try {
            m_session.m_lock = FileLock::acquire(m_session.lockPath(), kLockWaitMilliseconds);
        } catch (const IoFailure&) {
            // No lock file can be made where the catalogue lies (a folder that is missing or
            // read-only): the save would fail there all the same, and says why.
            return;
        }
        if (!m_session.m_lock) {
            // A constructor that throws gets no destructor call, so the count is taken back by
            // hand. Left at 1, it would make later edits believe that they hold the lock.
            --m_session.m_lockDepth;
            throw Error(formatMessage(kLockedByAnother, m_session.filePath()));
        }
    }
    ~EditLock()
    {
        // After the IoFailure case there is no lock to release, but the count still has to come
        // down.
        if (--m_session.m_lockDepth == 0)
            m_session.m_lock.reset();
    }
    EditLock(const EditLock&) = delete;
    EditLock& operator=(const EditLock&) = delete;

private:
    CatalogueSession& m_session;
};

// The opener given to the constructor wins; without one the platform's default store is used. The
// caller owns the backend it gets.
std::unique_ptr<RegistryBackend> CatalogueSession::openStore() const
{
    return m_openStore ? m_openStore() : openDefaultRegistry();
}

void CatalogueSession::addListener(CatalogueSessionListener* listener)
{
    // Kept as a plain pointer, so a listener has to be removed before it is destroyed. One added
    // twice is told twice.
    m_listeners.push_back(listener);
}

void CatalogueSession::removeListener(CatalogueSessionListener* listener)
{
    // Takes out each occurrence of the listener, and does nothing for one that was not added. Not
    // to be called from inside a notification, since those loops run over this same list.
    m_listeners.erase(std::remove(m_listeners.begin(), m_listeners.end(), listener),
                      m_listeners.end());
}

// Loading ---------------------------------------------------------------------------------------

void CatalogueSession::loadFile()
{
    // The load destroys the nodes that waiting renames point to, so a caller who wants the renames
    // kept has to finish them beforehand.
    m_pendingRenames.clear();
    // Set even when the load below fails: from then on m_loadProblem, and no longer m_loaded,
    // decides whether edits are allowed.
    m_loaded = true;
    const std::string path = filePath();
    std::string failure;
    try {
        catalogue_file::load(m_tree, path);
        m_loadProblem.clear();
    } catch (const catalogue_file::LoadStopped& stopped) {
        // LoadStopped is itself an Error, so its handler has to come before the general one;
        // otherwise a partly loaded tree would be reported as an unreadable file.
        m_loadProblem = partialLoadMessage(stopped.what(), path);
        failure = m_loadProblem;
    } catch (const Error& unreadable) {
        // A missing file is an empty catalogue that the first edit saves; one that is there but
        // cannot be read must not be replaced.
        m_loadProblem = pathExists(path) ? unreadableMessage(unreadable.what(), path) : std::string();
        failure = m_loadProblem.empty() ? std::string(unreadable.what()) : m_loadProblem;
    }
    // Told before the failure is thrown, because the tree may have been emptied or partly filled
    // in that case too, and a view must not keep old nodes.
    for (auto* listener : m_listeners)
        listener->catalogueReloaded();
    if (!failure.empty())
        throw Error(failure);
}

void CatalogueSession::load()
{
    loadFile();
}

// Finishes waiting renames first, since the reload would drop them. Returns true when this method
// itself loaded the file anew; a load that fails throws after the listeners were told.
bool CatalogueSession::reloadIfChanged()
{
    if (!m_pendingRenames.empty()) {
        // Finishing the renames loads the file anew where it changed; what it came to is for the
        // next command to tell.
        try {
            finishPendingRenames();
        } catch (const Error&) {
        }
    }
    if (!catalogue_file::changedOnDisk(m_tree, filePath()))
        return false;
    loadFile();
    return true;
}

void CatalogueSession::refuseWhilePartial() const
{
    // Set when the tree holds just a part of the file, or nothing of a file that is there. Saving
    // such a tree would destroy the rest, so runEdit asks this after each possible reload and
    // before it prepares the edit.
    if (!m_loadProblem.empty())
        throw Error(m_loadProblem);
}

// Keys and folders --------------------------------------------------------------------------

std::string CatalogueSession::keyOf(const CatalogueNode& node) const
{
    // While a rename waits, the tree shows the new text but the store still has the data under the
    // old key. The key computed from the node would look in the wrong place.
    for (const PendingRename& rename : m_pendingRenames)
        if (rename.node == &node)
            return rename.oldKey;
    return nodeKey(node);
}

// Empty where the entry has no key in the store. Errors of the store are passed on;
// folderOfOrEmpty is the form that swallows them.
std::string CatalogueSession::folderOf(const CatalogueNode& node) const
{
    const std::string path = std::string(settings::NodeKeysRoot) + "\\" + keyOf(node);
    const auto store = openStore();
    SettingsAccessor registry(*store);
    if (!registry.keyExists(path))
        return {};
    registry.openKey(path, false);
    return registry.readString(settings::NodePathValue);
}

// A store that cannot be read counts here like an entry without a folder.
std::string CatalogueSession::folderOfOrEmpty(const CatalogueNode& node) const
{
    try {
        return folderOf(node);
    } catch (const std::exception&) {
        return {};
    }
}

bool CatalogueSession::hasKey(const CatalogueNode& node) const
{
    const auto store = openStore();
    SettingsAccessor registry(*store);
    return registry.keyExists(std::string(settings::NodeKeysRoot) + "\\" + keyOf(node));
}

// Walks the tree until another entry's key compares equal, and returns nullptr when there is none.
// Waiting renames take part with their old keys, because those are what the store uses at the
// moment.
const CatalogueNode* CatalogueSession::entrySharingKey(const CatalogueNode& node) const
{
    const std::string wanted = comparableNodeKey(keyOf(node));
    const CatalogueNode* found = nullptr;
    m_tree.forEachInTreeOrder([&](CatalogueNode* other) {
        if (other != &node && comparableNodeKey(keyOf(*other)) == wanted) {
            found = other;
            return false;
        }
        return true;
    });
    return found;
}

std::string CatalogueSession::nameProblem(const std::string& text)
{
    // The backslash separates keys in the store's paths. A single one inside the text passes, as
    // in "a\b"; "\a", "a\" and "a\\b" are refused. An empty text passes too.
    if (!text.empty() && (text.front() == '\\' || text.back() == '\\' ||
                          text.find("\\\\") != std::string::npos))
        return kNameProblem;
    return {};
}

// Running an edit ---------------------------------------------------------------------------

void CatalogueSession::finishRenamesBefore(EditResult& result)
{
    // Also ends the nesting: finishPendingRenames empties the list before it calls runEdit, so the
    // inner call returns here at once.
    if (m_pendingRenames.empty())
        return;
    // A rename that fails concerns another entry: it is told, and this edit goes on.
    try {
        EditResult renames = finishPendingRenames();
        for (std::string& notice : renames.notices)
            result.notices.push_back(std::move(notice));
        if (!renames.message.empty())
            result.notices.push_back(std::move(renames.message));
    } catch (const Error& failure) {
        result.notices.push_back(failure.what());
    }
}

// Runs one edit from lock to notification. The store is changed before the file, so that a failed
// save can still take the keys back through AppliedKeys. prepare may be called up to three times,
// each time on the tree as it then stands, so it has to find its nodes by place and must not keep
// node pointers from an earlier call.
EditResult CatalogueSession::runEdit(const std::function<Prepared(bool reloaded)>& prepare)
{
    const EditLock lock(*this);
    EditResult result;
    finishRenamesBefore(result);
    const std::string path = filePath();
    bool reloaded = false;
    // A further round happens when save finds the file changed after the check at the top of the
    // loop. After three such clashes the edit is given up with an error.
    for (int attempt = 0; attempt < 3; ++attempt) {
        // A session that never loaded the file must not save its empty tree over it.
        if (!m_loaded || catalogue_file::changedOnDisk(m_tree, path)) {
            loadFile();
            reloaded = true;
        }
        refuseWhilePartial();
        Prepared prepared = prepare(reloaded);
        if (prepared.ended) {
            // The edit ends here with store and file untouched by it. What the waiting renames had
            // to tell comes before the edit's own notices.
            EditResult ended = std::move(*prepared.ended);
            ended.notices.insert(ended.notices.begin(), result.notices.begin(),
                                 result.notices.end());
            if (reloaded && ended.outcome == EditResult::Outcome::Done)
                ended.outcome = EditResult::Outcome::Repeated;
            return ended;
        }
        // Works out the key changes on the tree before make has run; for renames the tree already
        // shows the new texts, and the old keys come with the changes.
        const key_plan::Plan plan = key_plan::plan(
            m_tree, prepared.changes, [this](const CatalogueNode& node) { return keyOf(node); },
            prepared.kind);
        // A refusal comes before the store is touched. Just renames have to be taken out of the
        // tree again.
        if (plan.refused()) {
            if (prepared.madeAlready)
                prepared.unmake();
            result.outcome = EditResult::Outcome::Refused;
            result.message = plan.refusal;
            return result;
        }
        const auto store = openStore();
        key_changes::AppliedKeys applied;
        try {
            // When the store fails, make has not run yet, so again it is just the renames that the
            // tree must lose.
            applied = key_changes::apply(*store, plan, prepared.writes);
        } catch (...) {
            if (prepared.madeAlready)
                prepared.unmake();
            throw;
        }
        // From here until the save succeeds, both the tree and the store are ahead of the file,
        // and a failure has to take back both.
        prepared.make();
        if (prepared.saves) {
            try {
                catalogue_file::save(m_tree, path);
            } catch (const catalogue_file::ChangedOnDisk&) {
                // Another program saved between the check and the save: everything goes back,
                // and the edit is made again on its file.
                prepared.unmake();
                // The file was not written, so tree and keys are all there is to undo. The next
                // round then finds the file changed, loads it and prepares the edit on the new
                // tree.
                applied.takeBack(*store);
                continue;
            } catch (const std::exception& failure) {
                prepared.unmake();
                try {
                    applied.takeBack(*store);
                } catch (const std::exception& second) {
                    // The keys could not be put back either: the user gets both messages, the
                    // reason for the failed save first.
                    throw Error(std::string(failure.what()) + "\n\n" + second.what());
                }
                throw;
            }
        }
        // Comes after the save, as up to that point takeBack might still be needed.
        applied.finish(*store);
        // The renames are saved: none waits any more.
        m_pendingRenames.clear();
        result.setAside = applied.setAside();
        // Asked after make, because an added entry has no node before that. A removal leaves the
        // default, which gives nullptr, and the result then names no entry.
        if (const CatalogueNode* entry = prepared.entry()) {
            result.entry = placeOf(entry);
            result.hasEntry = true;
        }
        if (reloaded) {
            result.outcome = EditResult::Outcome::Repeated;
            result.message = catalogue_file::reloadedAndRepeatedMessage(path);
        }
        if (prepared.saves)
            for (auto* listener : m_listeners)
                listener->catalogueEdited();
        // Told last, when the folder is in the store and the tree is saved, so a listener can read
        // both.
        if (!prepared.writes.empty()) {
            if (const CatalogueNode* entry = prepared.entry())
                for (auto* listener : m_listeners)
                    listener->folderStored(*entry);
        }
        return result;
    }
    // Reached after the third clash; tree and store were taken back in that round.
    throw Error(formatMessage(kChangedAgainAndAgain, path));
}

namespace {

// The end of an edit whose entry is gone after a reload, or was never there.
EditResult entryGone(bool reloaded, const std::string& path)
{
    EditResult result;
    if (reloaded) {
        result.outcome = EditResult::Outcome::NotRepeated;
        result.message = catalogue_file::reloadedNotRepeatedMessage(path);
    } else {
        result.outcome = EditResult::Outcome::Refused;
        result.message = kEntryGone;
    }
    return result;
}

EditResult refused(std::string message)
{
    EditResult result;
    result.outcome = EditResult::Outcome::Refused;
    result.message = std::move(message);
    return result;
}

} // namespace

// The operations ---------------------------------------------------------------------------

EditResult CatalogueSession::addEntry(const NodePlace& parentPlace, const std::string& text)
{
    // Checked once outside runEdit, since the answer depends on the text alone and not on the
    // tree.
    if (std::string problem = nameProblem(text); !problem.empty())
        return refused(std::move(problem));
    return runEdit([&](bool reloaded) {
        Prepared prepared;
        CatalogueNode* parent = nullptr;
        // A place may stand for the top level: parent is then nullptr although the place was
        // found, so a null parent is no failure here.
        if (!findPlace(m_tree, parentPlace, parent)) {
            prepared.ended = entryGone(reloaded, filePath());
            return prepared;
        }
        prepared.kind = key_plan::Edit::Adding;
        prepared.changes = key_plan::changesOfAdding(m_tree, parent, text);
        // The node exists once make has run. The three functions share this pointer, so that
        // unmake and entry see the node that make added.
        auto added = std::make_shared<CatalogueNode*>(nullptr);
        prepared.make = [this, parent, text, added] { *added = m_tree.addLastChild(parent, text); };
        prepared.unmake = [this, added] { m_tree.remove(*added); };
        prepared.entry = [added] { return *added; };
        return prepared;
    });
}

// Removes an entry without children. Its key leaves the store under the plan for removals, and the
// result carries no entry.
EditResult CatalogueSession::removeEntry(const NodePlace& place)
{
    return runEdit([&](bool reloaded) {
        Prepared prepared;
        CatalogueNode* node = nullptr;
        if (!findPlace(m_tree, place, node) || !node) {
            prepared.ended = entryGone(reloaded, filePath());
            return prepared;
        }
        if (node->hasChildren()) {
            prepared.ended = refused(kHasChildren);
            return prepared;
        }
        prepared.kind = key_plan::Edit::Removing;
        prepared.changes = key_plan::changesOfRemoving(
            m_tree, *node, [this](const CatalogueNode& entry) { return keyOf(entry); });
        CatalogueNode* parent = node->parent();
        const int row = node->index();
        const std::string text = node->text();
        prepared.make = [this, node] { m_tree.remove(node); };
        // The entry had no children, so its text and row are enough to bring it back. It returns
        // as a new node, and pointers to the old one are no longer valid.
        prepared.unmake = [this, parent, row, text] { m_tree.insertChild(parent, row, text); };
        return prepared;
    });
}

// Moves an entry with its subtree. row counts the children of the new parent without the moved
// entry. A target that canMove rejects ends in the same way as an entry that is gone.
EditResult CatalogueSession::moveEntry(const NodePlace& place, const NodePlace& newParentPlace,
                                       int row)
{
    return runEdit([&](bool reloaded) {
        Prepared prepared;
        CatalogueNode* node = nullptr;
        CatalogueNode* newParent = nullptr;
        if (!findPlace(m_tree, place, node) || !node ||
            !findPlace(m_tree, newParentPlace, newParent) ||
            !m_tree.canMove(node, newParent, row)) {
            prepared.ended = entryGone(reloaded, filePath());
            return prepared;
        }
        // With siblings A, B, C, moving B to row 1 changes nothing, because B has index 1 already.
        // The edit ends here without writing to store or file.
        if (node->parent() == newParent && node->index() == row) {
            EditResult unchanged;
            unchanged.entry = placeOf(node);
            unchanged.hasEntry = true;
            prepared.ended = unchanged;
            return prepared;
        }
        prepared.kind = key_plan::Edit::Moving;
        prepared.changes = key_plan::changesOfMoving(
            m_tree, *node, newParent, row,
            [this](const CatalogueNode& entry) { return keyOf(entry); });
        CatalogueNode* oldParent = node->parent();
        const int oldRow = node->index();
        prepared.make = [this, node, newParent, row] { m_tree.move(node, newParent, row); };
        // The old index serves as the row to go back to: B between A and C had index 1, and row 1
        // between A and C alone is the same spot.
        prepared.unmake = [this, node, oldParent, oldRow] { m_tree.move(node, oldParent, oldRow); };
        prepared.entry = [node] { return node; };
        return prepared;
    });
}

// Writes the folder under the entry's present key. No key changes and no tree edit are involved,
// so make and unmake keep their empty defaults.
EditResult CatalogueSession::storeFolder(const NodePlace& place, const std::string& folder)
{
    return runEdit([&](bool reloaded) {
        Prepared prepared;
        CatalogueNode* node = nullptr;
        if (!findPlace(m_tree, place, node) || !node) {
            prepared.ended = entryGone(reloaded, filePath());
            return prepared;
        }
        // Stored under a key that another entry has, the folder would be that entry's too.
        if (entrySharingKey(*node)) {
            prepared.ended = refused(formatMessage(kSharedKey, key_plan::entryName(*node)));
            return prepared;
        }
        // Skips the save, and with it the catalogueEdited notification; listeners hear of the
        // change through folderStored.
        prepared.saves = false;
        prepared.writes.push_back({keyOf(*node), folder});
        prepared.entry = [node] { return node; };
        return prepared;
    });
}

EditResult CatalogueSession::addCampaign(const NodePlace& groupPlace, const std::string& name,
                                         const std::string& folder)
{
    // A folder's name may hold backslashes on Linux; the store would read them as keys.
    std::string fitting;
    // Drops a backslash at the start and one that follows another; the loop below drops one at the
    // end. The name "\a\\b\" becomes "a\b", which passes the rule of nameProblem.
    for (const char c : name)
        if (c != '\\' || (!fitting.empty() && fitting.back() != '\\'))
            fitting += c;
    while (!fitting.empty() && fitting.back() == '\\')
        fitting.pop_back();
    if (fitting.empty())
        fitting = "Kampagne";
    return runEdit([&, fitting](bool) {
        Prepared prepared;
        CatalogueNode* group = nullptr;
        // A group that is gone (after a reload) leaves the campaign at the top level.
        if (!findPlace(m_tree, groupPlace, group))
            group = nullptr;
        // The place that the new last child will get: in a top-level group with three children,
        // level 1 and index 3. The text is chosen for exactly this place, since level and index
        // are part of the key.
        const int level = group ? group->level() + 1 : 0;
        const int index = m_tree.childCountOf(group);
        const std::string text = freeNodeText(m_tree, fitting, level, index);
        prepared.kind = key_plan::Edit::Adding;
        prepared.changes = key_plan::changesOfAdding(m_tree, group, text);
        // The node does not exist yet, so its key is computed from text, level and index. These
        // have to agree with where addLastChild puts it, or the folder would be stored for no
        // entry.
        prepared.writes.push_back({nodeKey(text, level, index), folder});
        auto added = std::make_shared<CatalogueNode*>(nullptr);
        prepared.make = [this, group, text, added] { *added = m_tree.addLastChild(group, text); };
        prepared.unmake = [this, added] { m_tree.remove(*added); };
        prepared.entry = [added] { return *added; };
        return prepared;
    });
}

// Renames ---------------------------------------------------------------------------------------

std::string CatalogueSession::renameProblem(const CatalogueNode& node, const std::string& text) const
{
    // An empty return means that the rename is acceptable. Nothing changes here, in the tree or in
    // the store.
    if (std::string problem = nameProblem(text); !problem.empty())
        return problem;
    // Every waiting rename with this one, as they would be saved together.
    std::vector<key_plan::Change> changes;
    // An earlier waiting rename of the same entry is left out, because the change added below
    // covers it: keyOf still gives the key from before the first one.
    for (const PendingRename& rename : m_pendingRenames)
        if (rename.node != &node)
            changes.push_back({rename.node, rename.oldKey, nodeKey(*rename.node),
                               key_plan::entryName(*rename.node), rename.node->text()});
    changes.push_back(key_plan::changesOfRenaming(
        node, text, [this](const CatalogueNode& entry) { return keyOf(entry); })[0]);
    // Judged together, since one waiting rename may take a key that this one wants, or give it
    // free.
    return key_plan::plan(m_tree, changes,
                          [this](const CatalogueNode& entry) { return keyOf(entry); },
                          key_plan::Edit::Renaming)
        .refusal;
}

// Accepts a rename and shows it in the tree; store and file follow in finishPendingRenames.
// Returns the problem as text, changing nothing, or an empty string when the rename is accepted.
std::string CatalogueSession::beginRename(CatalogueNode& node, const std::string& text)
{
    if (std::string problem = renameProblem(node, text); !problem.empty())
        return problem;
    // Noted before setText, because key, place and old text have to be read from the unchanged
    // node. Whoever is told of the new text and then asks keyOf also gets the key that the store
    // still uses.
    m_pendingRenames.push_back({&node, keyOf(node), placeOf(&node), node.text(), text});
    m_tree.setText(&node, text);
    return {};
}

// Saves the waiting renames as one edit: they succeed, are refused or are taken back together.
// Gives an empty result when none waits.
EditResult CatalogueSession::finishPendingRenames()
{
    if (m_pendingRenames.empty())
        return {};
    // Emptied first, so that the runEdit below finds no renames to finish before it. keyOf then
    // gives keys by the new texts, which is why the old keys travel in this local list.
    std::vector<PendingRename> renames = std::exchange(m_pendingRenames, {});
    // Each entry once: its key and text from before its first edit, its text from the last.
    struct Renamed {
        CatalogueNode* node;
        std::string oldKey;
        std::string oldText;
    };
    std::vector<Renamed> renamed;
    // An entry renamed from A to B and then to C has two records with the same old key. The first
    // one counts, so the store sees one change from A's key to C's, and taking back restores the
    // text A.
    const auto collect = [&] {
        renamed.clear();
        for (const PendingRename& rename : renames) {
            const auto known = std::find_if(renamed.begin(), renamed.end(),
                                            [&](const Renamed& r) { return r.node == rename.node; });
            if (known == renamed.end())
                renamed.push_back({rename.node, rename.oldKey, rename.oldText});
        }
    };
    return runEdit([&](bool reloaded) {
        Prepared prepared;
        prepared.kind = key_plan::Edit::Renaming;
        prepared.madeAlready = true;
        // After a reload the node pointers in the list are stale and have to be found again.
        // Without one, the tree already shows the new texts.
        if (reloaded) {
            // The file's tree has none of the texts: each edit is made again where its entry
            // still stands, in the order of the edits, as a later edit's place holds the texts
            // that earlier ones gave.
            for (PendingRename& rename : renames) {
                CatalogueNode* node = nullptr;
                if (!findPlace(m_tree, rename.oldPlace, node) || !node) {
                    for (auto made = renames.begin(); &*made != &rename; ++made)
                        m_tree.setText(made->node, made->oldText);
                    prepared.ended = entryGone(true, filePath());
                    return prepared;
                }
                rename.node = node;
                // Read before setText, while the node still has the text that the store's key was
                // made from.
                rename.oldKey = nodeKey(*node);
                m_tree.setText(node, rename.newText);
            }
        }
        collect();
        for (const Renamed& entry : renamed)
            prepared.changes.push_back({entry.node, entry.oldKey, nodeKey(*entry.node),
                                        key_plan::entryName(*entry.node), entry.node->text()});
        // Captures renamed by reference, which is sound because runEdit calls the function before
        // it returns and renamed outlives that call.
        prepared.unmake = [this, &renamed] {
            for (const Renamed& entry : renamed)
                m_tree.setText(entry.node, entry.oldText);
        };
        prepared.entry = [&renamed] { return renamed.back().node; };
        return prepared;
    });
}

// Backups ---------------------------------------------------------------------------------------

CatalogueNode* CatalogueSession::backupsGroup() const
{
    // The first entry in tree order with exactly this text, at whatever level. A group that was
    // given another name is not found, and addBackupEntry then makes a new one.
    CatalogueNode* group = nullptr;
    m_tree.forEachInTreeOrder([&](CatalogueNode* node) {
        if (node->text() == BackupsGroupText) {
            group = node;
            return false;
        }
        return true;
    });
    return group;
}

// The next number whose entry text has a free key and whose folder does not exist yet. Without a
// group it counts for the one to come: a top-level group, so level 1 and index 0.
int CatalogueSession::nextBackupNumber() const
{
    const CatalogueNode* group = backupsGroup();
    const int level = group ? group->level() + 1 : 1;
    const int index = group ? group->childCount() : 0;
    int number = index;
    const std::string backups = backupsFolder();
    // With the two children "Backup0" and "Backup5", number starts at 2, stays 2 after the first
    // and becomes 6 after the second. Children with other names just count towards the start.
    for (int row = 0; row < index; ++row)
        if (const auto taken = backupNumberOf(group->child(row)->text()))
            number = std::max(number, *taken + 1);
    // Passes over numbers whose key is in use elsewhere in the tree, and those whose folder is
    // already on the disk without an entry.
    for (;; ++number) {
        const std::string text = BackupEntryPrefix + std::to_string(number);
        if (nodeWithKey(m_tree, text, level, index))
            continue;
        if (!backups.empty() && pathExists(backups + Separator + text))
            continue;
        return number;
    }
}

std::string CatalogueSession::proposedBackupFolder() const
{
    const std::string backups = backupsFolder();
    if (backups.empty())
        return {};
    return backups + Separator + BackupEntryPrefix + std::to_string(nextBackupNumber());
}

// The value as stored, with a "~" left in it; backupsFolder expands that. Empty when nothing is
// stored.
std::string CatalogueSession::storedBackupsFolder() const
{
    try {
        const auto store = openStore();
        SettingsAccessor registry(*store);
        if (!registry.keyExists(settings::CatalogueDirectoryKey))
            return {};
        registry.openKey(settings::CatalogueDirectoryKey, false);
        return registry.readString(settings::BackupsFolderValue);
    } catch (const std::exception&) {
        // A store that cannot be read proposes the default.
        return {};
    }
}

// The stored folder if there is one, else the default below the catalogue directory. Empty when
// neither is set, which callers have to check before they append a name.
std::string CatalogueSession::backupsFolder() const
{
    std::string stored = expandHome(storedBackupsFolder());
    // Callers append a separator themselves, so those at the end go; a lone "/" stays.
    while (stored.size() > 1 && (stored.back() == '/' || stored.back() == Separator))
        stored.pop_back();
    if (!stored.empty())
        return stored;
    if (m_directory.empty())
        return {};
    return m_directory + Separator + BackupsGroupText;
}

void CatalogueSession::storeBackupsFolder(const std::string& folder)
{
    const auto store = openStore();
    SettingsAccessor registry(*store);
    // The true makes the key where it is missing; the read in storedBackupsFolder passes false.
    registry.openKey(settings::CatalogueDirectoryKey, true);
    registry.writeString(settings::BackupsFolderValue, folder);
}

// Prefers the number in the folder's own name, so that the entry for ".../Backup7" is called
// "Backup7" too. Where the name has no number, or that text or key is taken, the next free number
// is used.
int CatalogueSession::backupNumberFor(const std::string& folder, const CatalogueNode* group) const
{
    const auto named = backupNumberOf(lastComponent(folder));
    if (named) {
        const std::string text = BackupEntryPrefix + std::to_string(*named);
        bool taken = false;
        for (int row = 0; group && row < group->childCount(); ++row)
            taken = taken || sameTextIgnoringCase(group->child(row)->text(), text);
        const int level = group ? group->level() + 1 : 1;
        // The key is checked for the place that the new entry will get, at the end of the group;
        // another entry in the tree may have it although no sibling bears the text.
        if (!taken && !nodeWithKey(m_tree, text, level, group ? group->childCount() : 0))
            return *named;
    }
    return nextBackupNumber();
}

// Adds an entry for a backup folder, making the group first where the catalogue has none. Since it
// looks for no entry of the caller's, a reload cannot stop it, and the flag goes unused.
EditResult CatalogueSession::addBackupEntry(const std::string& folder,
                                            const std::optional<BackupRecord>& record)
{
    return runEdit([&](bool) {
        Prepared prepared;
        prepared.kind = key_plan::Edit::Adding;
        CatalogueNode* group = backupsGroup();
        const int number = backupNumberFor(folder, group);
        const std::string text = BackupEntryPrefix + std::to_string(number);
        // Two nodes are then added in one edit, the group first, and the plan has to know the keys
        // of both.
        if (!group)
            prepared.changes = key_plan::changesOfAdding(m_tree, nullptr, BackupsGroupText);
        const int level = group ? group->level() + 1 : 1;
        const int index = group ? group->childCount() : 0;
        prepared.changes.push_back({nullptr, {}, nodeKey(text, level, index),
                                    key_plan::entryName(group, text), text});
        // The group is not in the tree yet, so entryName cannot include it; the name for messages
        // is put together by hand.
        if (!group)
            prepared.changes.back().name = std::string(BackupsGroupText) + " > " + text;
        prepared.writes.push_back({nodeKey(text, level, index), folder,
                                   record ? backupRecordValues(*record)
                                          : std::vector<std::pair<std::string, std::string>>{}});
        // Holds the group and the entry, shared by the three functions below. The first part is
        // null until make has added a missing group.
        auto made = std::make_shared<std::pair<CatalogueNode*, CatalogueNode*>>(group, nullptr);
        const bool newGroup = !group;
        prepared.make = [this, made, text] {
            if (!made->first)
                made->first = m_tree.addLastChild(nullptr, BackupsGroupText);
            made->second = m_tree.addLastChild(made->first, text);
        };
        prepared.unmake = [this, made, newGroup] {
            // A group made by this edit goes together with the entry inside it; an existing group
            // loses just the entry.
            m_tree.remove(newGroup ? made->first : made->second);
            if (newGroup)
                made->first = nullptr;
        };
        prepared.entry = [made] { return made->second; };
        return prepared;
    });
}

// Opens a store for a single question. A caller with many entries to ask about opens one itself
// and uses backupRecordIn.
std::optional<BackupRecord> CatalogueSession::backupRecordOf(const CatalogueNode& node) const
{
    try {
        const auto store = openStore();
        return backupRecordIn(*store, node);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Gives nothing where the entry has no key and where the record cannot be read; an unreadable
// entry does not stop a walk over the tree.
std::optional<BackupRecord> CatalogueSession::backupRecordIn(RegistryBackend& store,
                                                             const CatalogueNode& node) const
{
    try {
        SettingsAccessor registry(store);
        if (!registry.openKey(std::string(settings::NodeKeysRoot) + "\\" + keyOf(node), false))
            return std::nullopt;
        return readBackupRecord(registry);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

bool CatalogueSession::isBackupEntry(const CatalogueNode& node) const
{
    const CatalogueNode* group = backupsGroup();
    // Lying directly in the group is enough. Elsewhere the record decides, and the store is opened
    // just for that case.
    return (group && node.parent() == group) || backupRecordOf(node).has_value();
}

// The oldest backup whose record says that the game was still original and that has a folder
// stored, or nullptr.
CatalogueNode* CatalogueSession::originalBackup() const
{
    // Every entry's record is looked at: the store is opened once for all of them, as the window
    // asks again at each selection.
    std::unique_ptr<RegistryBackend> store;
    try {
        store = openStore();
    } catch (const std::exception&) {
        return nullptr;
    }
    CatalogueNode* original = nullptr;
    std::string madeAt;
    m_tree.forEachInTreeOrder([&](CatalogueNode* node) {
        // madeAt is compared as text, so its format has to sort by time. On a tie the entry
        // earlier in the tree stays. The folder is asked last, because folderOfOrEmpty opens a
        // store of its own.
        const auto record = backupRecordIn(*store, *node);
        if (record && record->gameHeld == BackupRecord::GameHeld::Original &&
            (!original || record->madeAt < madeAt) && !folderOfOrEmpty(*node).empty()) {
            original = node;
            madeAt = record->madeAt;
        }
        return true;
    });
    return original;
}

// The catalogue folder -----------------------------------------------------------------------

namespace {

constexpr const char* kAlreadyThere = "Der Katalog liegt bereits im Ordner %s.";
constexpr const char* kInsideMovedFolder =
    "Der Katalog kann nicht in den Ordner %s verschoben werden: Er liegt in einem Ordner, der "
    "selbst mit verschoben würde.";
constexpr const char* kTargetTaken =
    "Im Ordner %s liegt bereits eine Datei oder ein Ordner dieses Namens. Bitte wählen Sie "
    "einen anderen Ordner!";
constexpr const char* kMoveFailed =
    "Der Katalog konnte nicht nach %s verschoben werden. Der Katalog, seine Dateien und alle "
    "Verzeichnisangaben bleiben unverändert.";
constexpr const char* kStartFailed = "Im Ordner %s konnte kein Katalog angelegt werden.";
constexpr const char* kStoreNotWritten =
    "Der Einstellungsspeicher ist gerade von einem anderen Programm belegt oder nimmt keine "
    "Änderung an.";
constexpr const char* kCatalogueFileName = "Campaigns.itm";

std::string withoutTrailingSeparator(std::string folder)
{
    while (folder.size() > 1 && (folder.back() == '/' || folder.back() == Separator)) {
        // A drive's root keeps its separator: "C:" alone is the drive's current folder.
        if (folder.size() == 3 && folder[1] == ':')
            break;
        folder.pop_back();
    }
    return folder;
}

// The folder as an absolute path, for the store and for comparing.
std::string absoluteFolder(const std::string& folder)
{
    std::error_code error;
    const std::filesystem::path absolute =
        std::filesystem::absolute(platform_file::pathFromUtf8(expandHome(folder)), error);
    if (error)
        return withoutTrailingSeparator(folder);
    // Normalising matters because liesIn compares text: "/a/../b/" becomes "/b/" here and "/b"
    // once the separator at its end is gone.
    const std::u8string text = absolute.lexically_normal().make_preferred().u8string();
    return withoutTrailingSeparator(std::string(text.begin(), text.end()));
}

// A value that a move changed, with what it held before, to be put back by hand where the store
// keeps no transaction (the Windows registry).
struct ChangedValue {
    std::string key;
    std::string name;
    bool existed = false;
    std::string before;
};

// Goes backwards, so that a value written twice ends with what it held first. A value that did not
// exist is deleted, while a key made for it stays. One that fails does not keep the others from
// being put back.
void putBack(RegistryBackend& store, const std::vector<ChangedValue>& changed)
{
    for (auto value = changed.rbegin(); value != changed.rend(); ++value) {
        try {
            const auto key = store.createKey(store.rootKey(), value->key);
            if (!key)
                continue;
            if (value->existed) {
                SettingsAccessor registry(store);
                registry.openKey(value->key, false);
                registry.writeString(value->name, value->before);
            } else {
                store.deleteValue(*key, value->name);
            }
            store.closeKey(*key);
        } catch (const std::exception&) {
        }
    }
}

// Writes the text as value name of key, noting what it held before.
void writeNoting(RegistryBackend& store, const std::string& key, const std::string& name,
                 const std::string& text, std::vector<ChangedValue>& changed)
{
    SettingsAccessor registry(store);
    ChangedValue value{key, name, false, {}};
    if (registry.keyExists(key)) {
        registry.openKey(key, false);
        RegistryValue stored;
        const auto handle = store.openKey(store.rootKey(), key);
        if (handle) {
            value.existed = store.queryValue(*handle, name, stored) == ValueStatus::Found;
            store.closeKey(*handle);
        }
        if (value.existed) {
            try {
                value.before = registry.readString(name);
            } catch (const std::exception&) {
                value.existed = false;
            }
        }
    } else {
        registry.openKey(key, true);
    }
    // Noted before the write, so that putBack also covers a write that fails half-way.
    changed.push_back(value);
    registry.writeString(name, text);
}

// Every key below path (itself included) that has a "Path", by its full path.
void collectFolderKeys(RegistryBackend& store, const std::string& path,
                       std::vector<std::pair<std::string, std::string>>& found)
{
    const auto key = store.openKey(store.rootKey(), path);
    if (!key)
        return;
    const std::vector<std::string> children = store.subkeyNames(*key);
    // Closed before the recursion, so that no handles pile up along the depth of the keys.
    store.closeKey(*key);
    {
        SettingsAccessor registry(store);
        registry.openKey(path, false);
        try {
            const std::string folder = registry.readString(settings::NodePathValue);
            if (!folder.empty())
                found.emplace_back(path, folder);
        } catch (const std::exception&) {
            // A "Path" that is no text is no folder to rewrite.
        }
    }
    for (const std::string& child : children)
        collectFolderKeys(store, path + "\\" + child, found);
}

} // namespace

// Switches to the catalogue in a folder, making a starting one where no file lies. The session
// keeps its old directory until the store has taken the new one; a load that fails after that
// throws with the new directory already in force.
void CatalogueSession::openCatalogueIn(const std::string& directory)
{
    EditResult ignored;
    finishRenamesBefore(ignored);
    const std::string folder = absoluteFolder(directory);
    const std::string file = catalogue_file::pathIn(folder);
    bool made = false;
    if (!pathExists(file)) {
        std::error_code error;
        // The error is not looked at here: without the folder, the write on the next line fails
        // and reports it.
        std::filesystem::create_directories(platform_file::pathFromUtf8(folder), error);
        if (!platform_file::replaceFile(platform_file::pathFromUtf8(file), StartingCatalogue))
            throw Error(formatMessage(kStartFailed, folder));
        made = true;
    }
    try {
        const auto store = openStore();
        SettingsAccessor registry(*store);
        registry.openKey(settings::CatalogueDirectoryKey, true);
        registry.writeString(settings::CatalogueDirectoryValue, folder);
    } catch (const std::exception&) {
        // A file that was there before is left alone; just the starting catalogue made above is
        // removed again.
        if (made) {
            std::error_code error;
            std::filesystem::remove(platform_file::pathFromUtf8(file), error);
        }
        throw;
    }
    setDirectory(folder);
    loadFile();
}

// Moves the catalogue's files and rewrites the stored folders that point into the moved part. The
// checks come before any change; then files, then store, and a failure in either puts both back.
// The old originals of copied files go after the store has accepted the change.
EditResult CatalogueSession::moveCatalogue(const std::string& newDirectory)
{
    namespace relocation = catalogue_relocation;
    const EditLock lock(*this);
    EditResult result;
    finishRenamesBefore(result);
    const std::string from = withoutTrailingSeparator(m_directory);
    const std::string to = absoluteFolder(newDirectory);
    const auto refuse = [&](const char* pattern, const std::string& folder) {
        EditResult refusal = refused(formatMessage(pattern, folder));
        refusal.notices = result.notices;
        return refusal;
    };
    // Two folders that lie in each other are the same one, which also covers different letter case
    // on Windows.
    if (relocation::liesIn(to, from) && relocation::liesIn(from, to))
        return refuse(kAlreadyThere, to);

    // What moves: the catalogue file, the readme and the folder of unpacked campaigns, where
    // each is present.
    struct Item {
        std::string name;
        std::string shown;
    };
    std::vector<Item> items;
    for (const Item& item :
         {Item{kCatalogueFileName, kCatalogueFileName},
          Item{ReadmeFileName, ReadmeFileName},
          Item{UnpackedCampaignsFolderName,
               std::string("der Ordner ") + UnpackedCampaignsFolderName}}) {
        if (pathExists(from + Separator + item.name))
            items.push_back(item);
    }
    // The whole list is checked before the first item moves, so a refusal needs nothing undone. A
    // link to nowhere at the target counts as taken, just as in FileMoves::move.
    for (const Item& item : items) {
        const std::string source = from + Separator + item.name;
        if (relocation::liesIn(to, source))
            return refuse(kInsideMovedFolder, to);
        std::error_code error;
        if (std::filesystem::exists(
                std::filesystem::symlink_status(platform_file::pathFromUtf8(to + Separator + item.name),
                                                error)))
            return refuse(kTargetTaken, to);
    }

    // Declared outside the try block, so that the handler can still take the moves back.
    relocation::FileMoves moves;
    const auto store = openStore();
    std::vector<ChangedValue> changed;
    int rewritten = 0;
    try {
        moves.makeFolder(to);
        for (const Item& item : items)
            moves.move(from + Separator + item.name, to + Separator + item.name);

        // Ends with the try block, so it is gone by the time the handler runs putBack.
        RegistryTransaction transaction(*store);
        if (!transaction.isOpen())
            throw Error(kStoreNotWritten);
        // Gathered completely before the first write, so that the walk over the keys does not meet
        // values that are changing.
        std::vector<std::pair<std::string, std::string>> folders;
        collectFolderKeys(*store, settings::NodeKeysRoot, folders);
        const std::string unpackedFrom = from + Separator + UnpackedCampaignsFolderName;
        const std::string unpackedTo = to + Separator + UnpackedCampaignsFolderName;
        for (const auto& [key, folder] : folders) {
            // Just folders inside the unpacked campaigns move along: with a move from "/k" to
            // "/n", a folder below that one under "/k" gets the same place under "/n". Folders
            // elsewhere keep their text.
            const auto relocated = relocation::relocatedFolder(folder, unpackedFrom, unpackedTo);
            if (!relocated)
                continue;
            writeNoting(*store, key, settings::NodePathValue, *relocated, changed);
            ++rewritten;
        }
        writeNoting(*store, settings::CatalogueDirectoryKey, settings::CatalogueDirectoryValue, to,
                    changed);
        if (!transaction.commit())
            throw Error(kStoreNotWritten);
    } catch (const std::exception& failure) {
        // Both ways back are tried, store first. putBack swallows its errors, so the files are
        // taken back in any case, and what could not return is added to the message.
        putBack(*store, changed);
        std::string message = formatMessage(kMoveFailed, to) + "\n\n" + failure.what();
        const std::string problems = moves.takeBack();
        if (!problems.empty())
            message += "\n\nNicht alles ließ sich zurückholen:\n" + problems;
        throw Error(message);
    }

    // The copies are already in use, so an original that cannot be deleted is a notice and no
    // failure.
    for (const std::string& original : moves.finish())
        result.notices.push_back(original +
                                 " ist in den neuen Ordner kopiert worden, ließ sich am alten Ort "
                                 "aber nicht entfernen. Sie können es dort löschen.");
    std::string moved;
    // Three items give "a, b und c": the second gets ", " because 2 is not 3, the third gets " und
    // ". Two items give "a und b".
    for (size_t i = 0; i < items.size(); ++i)
        moved += (i == 0 ? "" : i + 1 == items.size() ? " und " : ", ") + items[i].shown;
    result.message = "Der Katalog liegt jetzt im Ordner " + to + ".\n\n" +
                     (items.empty() ? std::string("Es gab keine Dateien zu verschieben.")
                                    : "Verschoben: " + moved + ".") +
                     "\n" +
                     (rewritten == 1 ? std::string("1 gespeicherte Verzeichnisangabe zeigt")
                                     : std::to_string(rewritten) +
                                           " gespeicherte Verzeichnisangaben zeigen") +
                     " jetzt auf den neuen Ort.";
    // The tree itself is unchanged; it is read from its new place, so that every view follows.
    setDirectory(to);
    // Files and store already stand at the new place, so a load that fails is told as a notice and
    // does not turn the move into a failure.
    try {
        loadFile();
    } catch (const Error& failure) {
        result.notices.push_back(failure.what());
    }
    return result;
}

} // namespace tavrolin
