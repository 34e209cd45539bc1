// Random sequences of catalogue edits against a plain model: a list of entries in tree order, each
// with the folder last stored for it. Edits meet a busy or failing store, a save that fails,
// another program that changes the file (validly or not, between edits or in the middle of one)
// and a second session on the same catalogue. After every step the catalogue as the file and the
// store hold it must be the model's: the same entries, each showing its own folder or none, no
// two sharing a key.
//
// The seeds to run: TAVROLIN_MODEL_SEED=n replays one seed (a failure prints its seed),
// TAVROLIN_MODEL_SEEDS=first-last a range; TAVROLIN_MODEL_SECONDS=s runs fresh seeds for that
// long (scripts/fuzz.sh does). Without any, a fixed set runs, as in CI. TAVROLIN_MODEL_STEPS sets
// the steps per seed.
#include "base/Errors.h"
#include "base/Windows1252.h"
#include "catalogue/CatalogueFile.h"
#include "catalogue/CatalogueSession.h"
#include "catalogue/NodeKey.h"
#include "catalogue/NodeKeyClash.h"
#include "store/SettingsAccessor.h"
#include "store/SettingsKeys.h"
#include "support/ScriptedStore.h"
#include "support/TempDirTest.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using tavrolin::CatalogueNode;
using tavrolin::CatalogueSession;
using tavrolin::EditResult;
using tavrolin::NodePlace;
using tavrolin::testing::ScriptedStore;
using tavrolin::testing::StoreScript;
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

// One entry of the model, in tree order.
struct Entry {
    int level = 0;
    std::string text;
    std::string folder; // the folder last stored for it; empty: none
};

// The catalogue as it should be: entries in tree order.
class Model {
public:
    std::vector<Entry> entries;

    // The index after the subtree of the entry at index.
    size_t subtreeEnd(size_t index) const
    {
        size_t end = index + 1;
        while (end < entries.size() && entries[end].level > entries[index].level)
            ++end;
        return end;
    }
    // The children's indexes of the entry at parent (npos: the top level).
    std::vector<size_t> childrenOf(size_t parent) const
    {
        std::vector<size_t> children;
        const int level = parent == npos ? 0 : entries[parent].level + 1;
        size_t at = parent == npos ? 0 : parent + 1;
        const size_t end = parent == npos ? entries.size() : subtreeEnd(parent);
        while (at < end) {
            if (entries[at].level == level)
                children.push_back(at);
            at = subtreeEnd(at);
        }
        return children;
    }
    size_t parentOf(size_t index) const
    {
        for (size_t up = index; up-- > 0;)
            if (entries[up].level < entries[index].level)
                return up;
        return npos;
    }
    int indexAmongSiblings(size_t index) const
    {
        const auto siblings = childrenOf(parentOf(index));
        return static_cast<int>(std::find(siblings.begin(), siblings.end(), index) - siblings.begin());
    }
    std::string keyOf(size_t index) const
    {
        return tavrolin::comparableNodeKey(
            tavrolin::nodeKey(entries[index].text, entries[index].level, indexAmongSiblings(index)));
    }
    // Whether two entries meet in one key.
    bool keysClash() const
    {
        std::set<std::string> keys;
        for (size_t index = 0; index < entries.size(); ++index)
            if (!keys.insert(keyOf(index)).second)
                return true;
        return false;
    }
    void addChild(size_t parent, Entry entry)
    {
        entry.level = parent == npos ? 0 : entries[parent].level + 1;
        const size_t at = parent == npos ? entries.size() : subtreeEnd(parent);
        entries.insert(entries.begin() + static_cast<std::ptrdiff_t>(at), std::move(entry));
    }
    void move(size_t index, size_t newParent, int row)
    {
        const size_t end = subtreeEnd(index);
        std::vector<Entry> subtree(entries.begin() + static_cast<std::ptrdiff_t>(index),
                                   entries.begin() + static_cast<std::ptrdiff_t>(end));
        // The new parent's place before the subtree leaves.
        const bool parentAfter = newParent != npos && newParent >= end;
        entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(index),
                      entries.begin() + static_cast<std::ptrdiff_t>(end));
        if (parentAfter)
            newParent -= end - index;
        const int shift = (newParent == npos ? 0 : entries[newParent].level + 1) - subtree[0].level;
        for (Entry& entry : subtree)
            entry.level += shift;
        const auto siblings = childrenOf(newParent);
        size_t at = static_cast<size_t>(row) < siblings.size()
                        ? siblings[static_cast<size_t>(row)]
                        : (newParent == npos ? entries.size() : subtreeEnd(newParent));
        entries.insert(entries.begin() + static_cast<std::ptrdiff_t>(at), subtree.begin(),
                       subtree.end());
    }
    std::string file() const
    {
        std::string bytes;
        for (const Entry& entry : entries)
            bytes += std::string(static_cast<size_t>(entry.level), '\t') +
                     tavrolin::utf8ToWindows1252(entry.text) + "\r\n";
        return bytes;
    }
    std::string describe() const
    {
        std::ostringstream out;
        for (const Entry& entry : entries)
            out << std::string(static_cast<size_t>(entry.level), '>') << entry.text
                << (entry.folder.empty() ? "" : " = " + entry.folder) << "\n";
        return out.str();
    }

    static constexpr size_t npos = static_cast<size_t>(-1);
};

// The texts that edits choose from: few enough to meet, and keys that meet in other ways
// ("Teil 1" at index 11 and "Teil 11" at index 1; letter case; a backslash inside).
const std::vector<std::string> kTexts = {"A",       "a",      "B",          "Inselwelt",
                                         "Teil 1",  "Teil 11", "Backup1",    "Wüste",
                                         "Gruppe",  "X\\Y",   "\\Schräg",   "Nord"};

class CatalogueModelRun {
public:
    CatalogueModelRun(const fs::path& dir, unsigned seed) : m_dir(dir), m_random(seed)
    {
        m_script = std::make_shared<StoreScript>();
        m_model.entries = {{0, "Alternative Kampagnen", {}}, {0, "Backups", {}}};
        writeBytes(file(), m_model.file());
        m_session = openSession();
        m_other = openSession();
        m_session->load();
        m_other->load();
    }

    std::string file() const { return tavrolin::catalogue_file::pathIn(directory()); }
    std::string directory() const
    {
        const std::u8string text = m_dir.u8string();
        return {text.begin(), text.end()};
    }
    const std::vector<std::string>& log() const { return m_log; }

    // One random step; false with a message when an invariant broke.
    bool step(std::string& failure)
    {
        const int kind = pick(100);
        if (kind < 45) {
            editStep(*m_session, "");
        } else if (kind < 53) {
            editStep(*m_other, "zweite Sitzung: ");
        } else if (kind < 60) {
            failingStoreStep();
        } else if (kind < 64) {
            busyStoreStep();
        } else if (kind < 68) {
            failingSaveStep();
        } else if (kind < 75) {
            outsideEditStep();
        } else if (kind < 79) {
            invalidFileStep(failure);
        } else if (kind < 86) {
            editDuringForeignSaveStep();
        } else if (kind < 93) {
            leftoverKeyStep();
        } else {
            renamesStep();
        }
        if (!failure.empty())
            return false;
        return check(failure);
    }

private:
    int pick(int below) { return std::uniform_int_distribution<int>(0, below - 1)(m_random); }

    std::unique_ptr<CatalogueSession> openSession()
    {
        return std::make_unique<CatalogueSession>(directory(), ScriptedStore::opener(m_script));
    }

    void note(const std::string& what) { m_log.push_back(what); }

    // The node of the model's entry in a session's tree, which must be up to date.
    static const CatalogueNode* nodeAt(const CatalogueSession& session, size_t index)
    {
        if (index == Model::npos)
            return nullptr;
        return session.tree().nodeByAbsoluteIndex(static_cast<int>(index));
    }
    // A session's tree follows the file, once it has loaded it anew where it changed.
    static void catchUp(CatalogueSession& session)
    {
        try {
            session.reloadIfChanged();
        } catch (const tavrolin::Error&) {
        }
    }

    size_t randomEntry() { return static_cast<size_t>(pick(static_cast<int>(m_model.entries.size()))); }
    size_t randomParent()
    {
        return pick(4) == 0 || m_model.entries.empty() ? Model::npos : randomEntry();
    }
    std::string randomText() { return kTexts[static_cast<size_t>(pick(static_cast<int>(kTexts.size())))]; }
    std::string newFolder() { return "/kampagnen/ordner" + std::to_string(++m_folders); }

    // The edit that a step makes: done on the session, and what it does to the model when made.
    struct Edit {
        std::string what;
        std::function<EditResult(CatalogueSession&)> run;
        std::function<void(const EditResult&, CatalogueSession&)> onModel;
        // The model as it would be after the edit, to judge a refusal; empty: never refused for
        // a key.
        std::function<std::optional<Model>()> after;
    };

    Edit randomEdit(CatalogueSession& session)
    {
        const int kind = pick(7);
        if (kind == 0 || m_model.entries.empty()) {
            const size_t parent = randomParent();
            const std::string text = randomText();
            return {"neuer Eintrag \"" + text + "\" unter " + std::to_string(parent),
                    [=, &session](CatalogueSession& s) {
                        return s.addEntry(tavrolin::placeOf(nodeAt(session, parent)), text);
                    },
                    [=, this](const EditResult&, CatalogueSession&) {
                        m_model.addChild(parent, {0, text, {}});
                    },
                    [=, this]() -> std::optional<Model> {
                        Model after = m_model;
                        after.addChild(parent, {0, text, {}});
                        return after;
                    }};
        }
        const size_t entry = randomEntry();
        if (kind == 1) {
            const std::string text = randomText();
            return {"umbenennen " + std::to_string(entry) + " in \"" + text + "\"",
                    [=, &session](CatalogueSession& s) {
                        const std::string refused =
                            s.beginRename(*const_cast<CatalogueNode*>(nodeAt(session, entry)), text);
                        if (!refused.empty()) {
                            EditResult result;
                            result.outcome = EditResult::Outcome::Refused;
                            result.message = refused;
                            return result;
                        }
                        return s.finishPendingRenames();
                    },
                    [=, this](const EditResult&, CatalogueSession&) {
                        m_model.entries[entry].text = text;
                    },
                    [=, this]() -> std::optional<Model> {
                        Model after = m_model;
                        after.entries[entry].text = text;
                        return after;
                    }};
        }
        if (kind == 2) {
            return {"löschen " + std::to_string(entry),
                    [=, &session](CatalogueSession& s) {
                        return s.removeEntry(tavrolin::placeOf(nodeAt(session, entry)));
                    },
                    [=, this](const EditResult&, CatalogueSession&) {
                        m_model.entries.erase(m_model.entries.begin() +
                                              static_cast<std::ptrdiff_t>(entry));
                    },
                    [=, this]() -> std::optional<Model> {
                        if (m_model.subtreeEnd(entry) != entry + 1)
                            return std::nullopt; // a group is refused for its children
                        Model after = m_model;
                        after.entries.erase(after.entries.begin() +
                                            static_cast<std::ptrdiff_t>(entry));
                        return after;
                    }};
        }
        if (kind == 3) {
            size_t parent = randomParent();
            // Not into its own subtree.
            if (parent != Model::npos && parent >= entry && parent < m_model.subtreeEnd(entry))
                parent = Model::npos;
            int count = static_cast<int>(m_model.childrenOf(parent).size());
            if (m_model.parentOf(entry) == parent)
                --count;
            const int row = pick(count + 1);
            return {"verschieben " + std::to_string(entry) + " nach " + std::to_string(parent) +
                        ":" + std::to_string(row),
                    [=, &session](CatalogueSession& s) {
                        return s.moveEntry(tavrolin::placeOf(nodeAt(session, entry)),
                                           tavrolin::placeOf(nodeAt(session, parent)), row);
                    },
                    [=, this](const EditResult&, CatalogueSession&) {
                        m_model.move(entry, parent, row);
                    },
                    [=, this]() -> std::optional<Model> {
                        Model after = m_model;
                        after.move(entry, parent, row);
                        return after;
                    }};
        }
        if (kind == 4) {
            const size_t group = randomParent();
            const std::string name = randomText();
            const std::string folder = newFolder();
            return {"Archiv \"" + name + "\" nach " + std::to_string(group),
                    [=, &session](CatalogueSession& s) {
                        return s.addCampaign(tavrolin::placeOf(nodeAt(session, group)), name,
                                             folder);
                    },
                    [=, this](const EditResult& result, CatalogueSession& s) {
                        addFromResult(result, s, folder);
                    },
                    {}};
        }
        if (kind == 5) {
            const std::string folder = newFolder();
            return {"Speichern " + folder + " für " + std::to_string(entry),
                    [=, &session](CatalogueSession& s) {
                        return s.storeFolder(tavrolin::placeOf(nodeAt(session, entry)), folder);
                    },
                    [=, this](const EditResult&, CatalogueSession&) {
                        m_model.entries[entry].folder = folder;
                    },
                    [=, this]() -> std::optional<Model> {
                        // Refused only where the entry shares its key.
                        const std::string key = m_model.keyOf(entry);
                        for (size_t other = 0; other < m_model.entries.size(); ++other)
                            if (other != entry && m_model.keyOf(other) == key)
                                return std::nullopt;
                        return m_model;
                    }};
        }
        const std::string folder = pick(2) == 0 ? m_session->proposedBackupFolder()
                                                : directory() + "/Sicherung" + std::to_string(++m_folders);
        return {"Backup in " + folder,
                [=](CatalogueSession& s) { return s.addBackupEntry(folder); },
                [=, this](const EditResult& result, CatalogueSession& s) {
                    addFromResult(result, s, folder);
                },
                {}};
    }

    // An entry that the session made where the model cannot foresee its text or group: the
    // model takes it from the session's tree, which must otherwise match.
    void addFromResult(const EditResult& result, CatalogueSession& session, const std::string& folder)
    {
        CatalogueNode* node = nullptr;
        if (!result.hasEntry || !tavrolin::findPlace(session.tree(), result.entry, node) || !node)
            return;
        const int position = node->absoluteIndex();
        // A Backups group made with it.
        if (node->parent() && node->parent()->childCount() == 1 &&
            static_cast<size_t>(node->parent()->absoluteIndex()) == m_model.entries.size()) {
            m_model.entries.push_back({0, node->parent()->text(), {}});
        }
        Entry entry{node->level(), node->text(), folder};
        m_model.entries.insert(m_model.entries.begin() + position, entry);
    }

    // Runs an edit and brings the model along; a refusal must have its reason.
    void runEdit(CatalogueSession& session, const std::string& prefix, Edit edit,
                 std::string* failure = nullptr)
    {
        catchUp(session);
        if (!session.editable())
            return;
        Edit made = edit;
        note(prefix + made.what);
        EditResult result;
        try {
            result = made.run(session);
        } catch (const tavrolin::Error& error) {
            note("  Fehler: " + std::string(error.what()));
            return;
        }
        if (result.made()) {
            made.onModel(result, session);
            note("  gemacht" + std::string(result.setAside.empty() ? "" : ", Schlüssel beiseitegelegt"));
            return;
        }
        note("  abgelehnt: " + result.message);
        if (result.outcome != EditResult::Outcome::Refused || !failure)
            return;
        if (result.message == CatalogueSession::nameProblem(result.message))
            return;
        // A refusal for a key must have one: the edit would make two entries meet.
        if (made.after) {
            const std::optional<Model> after = made.after();
            if (after && !after->keysClash() &&
                result.message.find("Schlüssel") != std::string::npos &&
                result.message.find("Bezeichnung darf") == std::string::npos)
                *failure = "abgelehnt ohne Grund: " + made.what + ": " + result.message;
        }
    }

    void editStep(CatalogueSession& session, const std::string& prefix)
    {
        catchUp(session);
        runEdit(session, prefix, randomEdit(session), &m_refusalFailure);
    }

    void failingStoreStep()
    {
        catchUp(*m_session);
        const int at = pick(12);
        Edit edit = randomEdit(*m_session);
        note("Speicher versagt ab Schreibvorgang " + std::to_string(at));
#ifdef _WIN32
        // The registry has no transactions: the steps are taken back by hand, which takes a
        // store that works again after its failure.
        m_script->failAt(at, true);
#else
        m_script->failAt(at, pick(3) == 0);
#endif
        runEdit(*m_session, "", edit);
        m_script->heal();
    }

    void busyStoreStep()
    {
        catchUp(*m_session);
        Edit edit = randomEdit(*m_session);
        note("Speicher belegt");
        m_script->busy = true;
        runEdit(*m_session, "", edit);
        m_script->heal();
    }

    void failingSaveStep()
    {
        catchUp(*m_session);
        Edit edit = randomEdit(*m_session);
        note("Speichern der Datei misslingt");
        const std::string bytes = readBytes(file());
        fs::remove(fs::u8path(file()));
        fs::create_directory(fs::u8path(file()));
        runEdit(*m_session, "", edit);
        fs::remove_all(fs::u8path(file()));
        writeBytes(file(), bytes);
    }

    void outsideEditStep()
    {
        const std::string text = "Fremd " + std::to_string(++m_foreign);
        note("anderes Programm hängt \"" + text + "\" an");
        writeBytes(file(), readBytes(file()) + tavrolin::utf8ToWindows1252(text) + "\r\n");
        m_model.entries.push_back({0, text, {}});
    }

    void invalidFileStep(std::string& failure)
    {
        const std::string valid = readBytes(file());
        // A line three levels deep right after the first line, which is a top-level entry:
        // everything after it, "Backups" too, is not read.
        std::string invalid = m_model.file();
        const size_t firstEnd = invalid.find("\r\n");
        if (firstEnd == std::string::npos)
            invalid = "Gruppe\r\n\t\t\tZu tief\r\n";
        else
            invalid.insert(firstEnd + 2, "\t\t\tZu tief\r\n");
        note("anderes Programm hinterlässt eine ungültige Datei");
        writeBytes(file(), invalid);
        for (int attempt = 0; attempt < 2; ++attempt) {
            try {
                const EditResult result = m_session->addEntry(NodePlace{}, "Neu");
                failure = "Änderung an einer nur zum Teil geladenen Datei: " + result.message;
                return;
            } catch (const tavrolin::Error& refused) {
                if (std::string(refused.what()).find(tavrolin::catalogue_file::backupPathOf(file())) ==
                    std::string::npos) {
                    failure = "Meldung nennt die Kopie nicht: " + std::string(refused.what());
                    return;
                }
            }
            if (readBytes(file()) != invalid) {
                failure = "ungültige Datei überschrieben";
                return;
            }
        }
        note("repariert");
        writeBytes(file(), valid);
    }

    void editDuringForeignSaveStep()
    {
        catchUp(*m_session);
        Edit edit = randomEdit(*m_session);
        const std::string text = "Fremd " + std::to_string(++m_foreign);
        bool saved = false;
        bool fired = false;
        m_script->afterCommit = [&] {
            if (fired)
                return;
            fired = true;
            saved = true;
            writeBytes(file(), readBytes(file()) + tavrolin::utf8ToWindows1252(text) + "\r\n");
        };
        note("anderes Programm speichert mitten in der Änderung");
        // The model gets the foreign entry first when the save happened; the edit follows it.
        Edit wrapped = edit;
        wrapped.onModel = [&, edit](const EditResult& result, CatalogueSession& session) {
            if (saved) {
                m_model.entries.push_back({0, text, {}});
                saved = false;
            }
            edit.onModel(result, session);
        };
        runEdit(*m_session, "", wrapped);
        m_script->afterCommit = nullptr;
        if (saved)
            m_model.entries.push_back({0, text, {}});
    }

    // A key of no entry where a coming entry's key may go.
    void leftoverKeyStep()
    {
        const std::string key = randomText() + std::to_string(pick(3)) + std::to_string(pick(4));
        // The store reads a name with a backslash as another key ("\Schräg10" as "Schräg10"),
        // which may be a live entry's: that would be another program overwriting an entry's
        // folder, not a key left over.
        if (key.find('\\') != std::string::npos)
            return;
        for (size_t index = 0; index < m_model.entries.size(); ++index)
            if (m_model.keyOf(index) == tavrolin::comparableNodeKey(key))
                return;
        const std::string folder = "/übrig/" + std::to_string(++m_folders);
        note("übriger Schlüssel " + key + " = " + folder);
        tavrolin::SettingsAccessor registry;
        if (!registry.openKey(std::string(tavrolin::settings::NodeKeysRoot) + "\\" + key, true))
            return;
        registry.writeString(tavrolin::settings::NodePathValue, folder);
    }

    // Renames that wait, finished by the edit after them.
    void renamesStep()
    {
        catchUp(*m_session);
        if (m_model.entries.empty() || !m_session->editable())
            return;
        struct Made {
            size_t entry;
            std::string text;
        };
        std::vector<Made> made;
        for (int rename = 0; rename < 2; ++rename) {
            const size_t entry = randomEntry();
            const std::string text = randomText();
            auto* node = const_cast<CatalogueNode*>(nodeAt(*m_session, entry));
            const std::string refused = m_session->beginRename(*node, text);
            note("wartendes Umbenennen " + std::to_string(entry) + " in \"" + text + "\"" +
                 (refused.empty() ? "" : ": abgelehnt"));
            if (refused.empty())
                made.push_back({entry, text});
        }
        // The edit after them saves them first, whatever becomes of itself; or they are
        // finished on their own, as the window's delay does.
        if (pick(2) == 0) {
            note("Umbenennungen fertigstellen");
            try {
                const EditResult result = m_session->finishPendingRenames();
                if (result.made())
                    applyRenames(made);
                else
                    note("  nicht gemacht: " + result.message);
            } catch (const tavrolin::Error& error) {
                m_refusalFailure = "Umbenennen scheiterte: " + std::string(error.what());
            }
            return;
        }
        Edit next = randomEdit(*m_session);
        note(next.what);
        EditResult result;
        try {
            result = next.run(*m_session);
        } catch (const tavrolin::Error& error) {
            m_refusalFailure = "Änderung scheiterte: " + std::string(error.what());
            return;
        }
        note(std::string("  ") + (result.made() ? "gemacht" : "nicht gemacht: " + result.message));
        if (m_session->hasPendingRenames()) {
            // An edit refused before it began (a rename of its own) left them waiting.
            note("Umbenennungen fertigstellen");
            const EditResult renames = m_session->finishPendingRenames();
            if (renames.made())
                applyRenames(made);
            return;
        }
        // A rename that could not be saved is told before the edit's own message.
        if (result.notices.empty())
            applyRenames(made);
        else
            note("  Umbenennungen: " + result.notices.front());
        if (result.made())
            next.onModel(result, *m_session);
    }

    template <typename List> void applyRenames(const List& made)
    {
        for (const auto& rename : made)
            m_model.entries[rename.entry].text = rename.text;
    }

    // The catalogue as a fresh program finds it must be the model's.
    bool check(std::string& failure)
    {
        if (!m_refusalFailure.empty()) {
            failure = m_refusalFailure;
            return false;
        }
        CatalogueSession fresh(directory(), ScriptedStore::opener(m_script));
        try {
            fresh.load();
        } catch (const tavrolin::Error& error) {
            failure = "die Datei lädt nicht: " + std::string(error.what());
            return false;
        }
        std::vector<Entry> found;
        fresh.tree().forEachInTreeOrder([&](CatalogueNode* node) {
            found.push_back({node->level(), node->text(), fresh.folderOfOrEmpty(*node)});
            return true;
        });
        Model shown;
        shown.entries = found;
        if (shown.describe() != m_model.describe()) {
            failure = "der Katalog weicht ab.\nerwartet:\n" + m_model.describe() + "gefunden:\n" +
                      shown.describe();
            return false;
        }
        if (shown.keysClash()) {
            failure = "zwei Einträge teilen einen Schlüssel:\n" + shown.describe();
            return false;
        }
        return true;
    }

    fs::path m_dir;
    std::mt19937 m_random;
    std::shared_ptr<StoreScript> m_script;
    Model m_model;
    std::unique_ptr<CatalogueSession> m_session;
    std::unique_ptr<CatalogueSession> m_other;
    std::vector<std::string> m_log;
    std::string m_refusalFailure;
    int m_folders = 0;
    int m_foreign = 0;
};

class CatalogueModelTest : public tavrolin::testing::TempDirTest {};

struct Seeds {
    std::vector<unsigned> list;
    double seconds = 0;
};

Seeds seedsToRun()
{
    Seeds seeds;
    if (const char* one = std::getenv("TAVROLIN_MODEL_SEED")) {
        seeds.list.push_back(static_cast<unsigned>(std::strtoul(one, nullptr, 10)));
        return seeds;
    }
    if (const char* range = std::getenv("TAVROLIN_MODEL_SEEDS")) {
        const std::string text = range;
        const size_t dash = text.find('-');
        const unsigned first = static_cast<unsigned>(std::stoul(text.substr(0, dash)));
        const unsigned last =
            dash == std::string::npos ? first : static_cast<unsigned>(std::stoul(text.substr(dash + 1)));
        for (unsigned seed = first; seed <= last; ++seed)
            seeds.list.push_back(seed);
        return seeds;
    }
    if (const char* seconds = std::getenv("TAVROLIN_MODEL_SECONDS")) {
        seeds.seconds = std::strtod(seconds, nullptr);
        return seeds;
    }
    for (unsigned seed = 1; seed <= 24; ++seed)
        seeds.list.push_back(seed);
    // Seeds that once failed, kept.
    seeds.list.push_back(1633580821u);
    return seeds;
}

int stepsPerSeed()
{
    const char* steps = std::getenv("TAVROLIN_MODEL_STEPS");
    return steps ? std::atoi(steps) : 60;
}

} // namespace

TEST_F(CatalogueModelTest, randomEditSequences_keepEveryEntrysFolder)
{
    const Seeds seeds = seedsToRun();
    const int steps = stepsPerSeed();
    const auto start = std::chrono::steady_clock::now();
    long long stepsRun = 0;
    unsigned seedsRun = 0;
    const auto runSeed = [&](unsigned seed) {
        const fs::path folder = dir() / ("seed-" + std::to_string(seed));
        fs::create_directories(folder);
        {
            tavrolin::SettingsAccessor registry;
            registry.deleteKey(tavrolin::settings::NodeKeysRoot);
        }
        CatalogueModelRun run(folder, seed);
        std::string failure;
        for (int step = 0; step < steps; ++step) {
            ++stepsRun;
            if (!run.step(failure)) {
                std::string log;
                for (const std::string& line : run.log())
                    log += "  " + line + "\n";
                ADD_FAILURE() << "Seed " << seed << ", Schritt " << step << ": " << failure
                              << "\nSchritte:\n" << log
                              << "Wiederholen: TAVROLIN_MODEL_SEED=" << seed
                              << " tests/catalogue_model_tests";
                return false;
            }
        }
        ++seedsRun;
        fs::remove_all(folder);
        return true;
    };
    if (seeds.seconds > 0) {
        std::random_device device;
        while (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() <
               seeds.seconds) {
            const unsigned seed = device();
            if (!runSeed(seed))
                break;
        }
    } else {
        for (const unsigned seed : seeds.list)
            if (!runSeed(seed))
                break;
    }
    std::printf("Modelltest: %u Seeds, %lld Schritte, %.1f s\n", seedsRun, stepsRun,
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
}
