// The catalogue session: every edit plans the keys of the whole tree, is all or nothing across the
// tree, the file and the store, and never saves over a file that did not load whole.
#include "catalogue/CatalogueSession.h"

#include "base/Errors.h"
#include "base/Windows1252.h"
#include "catalogue/CatalogueFile.h"
#include "store/SettingsAccessor.h"
#include "store/SettingsKeys.h"
#include "support/ChildProcess.h"
#include "support/ScriptedStore.h"
#include "support/TempDirTest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

using tavrolin::CatalogueNode;
using tavrolin::CatalogueSession;
using tavrolin::EditResult;
using tavrolin::NodePlace;
using tavrolin::SettingsAccessor;
using tavrolin::testing::ScriptedStore;
using tavrolin::testing::StoreScript;
namespace settings = tavrolin::settings;
namespace fs = std::filesystem;

namespace {

using Keys = std::map<std::string, std::string>; // node key -> its "Path"
using Outcome = EditResult::Outcome;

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

// Outline lines as the file holds them: each leading ">" a tab, Windows-1252, CR LF at each end.
std::string fileOf(const std::vector<std::string>& lines)
{
    std::string bytes;
    for (const std::string& line : lines) {
        const size_t level = line.find_first_not_of('>');
        bytes += std::string(level, '\t') + tavrolin::utf8ToWindows1252(line.substr(level)) + "\r\n";
    }
    return bytes;
}

std::vector<std::string> outlineOf(const tavrolin::CatalogueTree& tree)
{
    std::vector<std::string> lines;
    tree.forEachInTreeOrder([&](CatalogueNode* node) {
        lines.push_back(std::string(static_cast<size_t>(node->level()), '>') + node->text());
        return true;
    });
    return lines;
}

// The place of an outline line such as ">Inselwelt": the first node in tree order at that
// level with that text.
NodePlace placeOfLine(const tavrolin::CatalogueTree& tree, const std::string& line)
{
    const size_t level = line.find_first_not_of('>');
    const std::string text = line.substr(level);
    const CatalogueNode* found = nullptr;
    tree.forEachInTreeOrder([&](CatalogueNode* node) {
        if (static_cast<size_t>(node->level()) == level && node->text() == text) {
            found = node;
            return false;
        }
        return true;
    });
    EXPECT_NE(found, nullptr) << line;
    return tavrolin::placeOf(found);
}

void writeKeys(const Keys& keys)
{
    for (const auto& [name, folder] : keys) {
        SettingsAccessor registry;
        registry.openKey(std::string(settings::NodeKeysRoot) + "\\" + name, true);
        registry.writeString(settings::NodePathValue, folder);
    }
}

// Every key below the key of node keys with its "Path".
Keys storedKeys()
{
    Keys keys;
    const auto store = tavrolin::openDefaultRegistry();
    const auto root = store->openKey(store->rootKey(), settings::NodeKeysRoot);
    if (!root)
        return keys;
    for (const std::string& name : store->subkeyNames(*root)) {
        SettingsAccessor registry;
        registry.openKey(std::string(settings::NodeKeysRoot) + "\\" + name, false);
        keys[name] = registry.readString(settings::NodePathValue);
    }
    store->closeKey(*root);
    return keys;
}

class CatalogueSessionTest : public tavrolin::testing::TempDirTest {
protected:
    std::string file() const { return tavrolin::catalogue_file::pathIn(dir().string()); }

    // A session on the outline and the keys, loaded.
    std::unique_ptr<CatalogueSession> start(const std::vector<std::string>& outline,
                                            const Keys& keys,
                                            CatalogueSession::StoreOpener store = {})
    {
        writeBytes(file(), fileOf(outline));
        writeKeys(keys);
        auto session = std::make_unique<CatalogueSession>(dir().string(), std::move(store));
        session->load();
        return session;
    }

    // What each entry shows as its folder, by outline line.
    static std::map<std::string, std::string> shownFolders(const CatalogueSession& session)
    {
        std::map<std::string, std::string> shown;
        session.tree().forEachInTreeOrder([&](CatalogueNode* node) {
            const std::string folder = session.folderOf(*node);
            if (!folder.empty())
                shown[std::string(static_cast<size_t>(node->level()), '>') + node->text()] = folder;
            return true;
        });
        return shown;
    }
};

} // namespace

// A delete renumbers the later siblings' keys at every level, the top level included, and takes
// the deleted entry's own key with it.
TEST_F(CatalogueSessionTest, remove_renumbersTheLaterSiblingsAndTakesTheOwnKey)
{
    const struct {
        const char* what;
        std::vector<std::string> outline;
        const char* removed;
        Keys before, after;
    } cases[] = {
        {"first of three children",
         {"G", ">A", ">B", ">C"},
         ">A",
         {{"A10", "a"}, {"B11", "b"}, {"C12", "c"}},
         {{"B10", "b"}, {"C11", "c"}}},
        {"last child: nothing moves",
         {"G", ">A", ">B"},
         ">B",
         {{"A10", "a"}, {"B11", "b"}},
         {{"A10", "a"}}},
        {"a later sibling of the same text takes the freed name",
         {"G", ">A", ">A", ">B"},
         ">A",
         {{"A10", "erstes"}, {"A11", "zweites"}, {"B12", "b"}},
         {{"A10", "zweites"}, {"B11", "b"}}},
        {"top level: the later top-level keys move too",
         {"Inselwelt (v1)", "Inselwelt (v2)", "Wüste"},
         "Inselwelt (v1)",
         {{"Inselwelt (v1)00", "v1"}, {"Inselwelt (v2)01", "v2"}, {"Wüste02", "w"}},
         {{"Inselwelt (v2)00", "v2"}, {"Wüste01", "w"}}},
        {"a sibling without a key is passed over",
         {"G", ">A", ">B", ">C"},
         ">A",
         {{"A10", "a"}, {"C12", "c"}},
         {{"C11", "c"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        {
            SettingsAccessor registry;
            registry.deleteKey(settings::NodeKeysRoot);
        }
        auto session = start(c.outline, c.before);
        const EditResult result = session->removeEntry(placeOfLine(session->tree(), c.removed));
        EXPECT_EQ(result.outcome, Outcome::Done) << result.message;
        EXPECT_EQ(storedKeys(), c.after);
        // The file holds the tree without the entry.
        CatalogueSession again(dir().string());
        again.load();
        EXPECT_EQ(outlineOf(again.tree()), outlineOf(session->tree()));
    }
}

// Every edit after which two entries would meet in one key is refused and names both; nothing
// changes, neither the file nor a key.
TEST_F(CatalogueSessionTest, edit_thatWouldGiveTwoEntriesOneKey_isRefusedNamingBoth)
{
    const std::vector<std::string> outline = {"G1", ">X", ">Inselwelt", "G2", ">Inselwelt"};
    const Keys keys = {{"X10", "x"}, {"Inselwelt11", "g1"}, {"Inselwelt10", "g2"}};
    const struct {
        const char* what;
        std::function<EditResult(CatalogueSession&)> edit;
        std::vector<std::string> named;
    } cases[] = {
        {"delete of G1 > X",
         [](CatalogueSession& s) { return s.removeEntry(placeOfLine(s.tree(), ">X")); },
         {"G1 > Inselwelt", "G2 > Inselwelt"}},
        {"move of G1 > Inselwelt up",
         [](CatalogueSession& s) {
             const CatalogueNode* g1 = s.tree().topLevelNode(0);
             return s.moveEntry(tavrolin::placeOf(g1->child(1)), tavrolin::placeOf(g1), 0);
         },
         {"G1 > Inselwelt", "G2 > Inselwelt"}},
        {"new entry of the same key",
         [](CatalogueSession& s) {
             return s.addEntry(tavrolin::placeOf(s.tree().topLevelNode(1)), "inselwelt");
         },
         {"inselwelt", "G1 > Inselwelt"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto session = start(outline, keys);
        const std::string before = readBytes(file());
        const EditResult result = c.edit(*session);
        EXPECT_EQ(result.outcome, Outcome::Refused);
        for (const std::string& name : c.named)
            EXPECT_NE(result.message.find("\"" + name + "\""), std::string::npos)
                << result.message;
        EXPECT_EQ(readBytes(file()), before);
        EXPECT_EQ(outlineOf(session->tree()), outline);
        EXPECT_EQ(storedKeys(), keys);
    }
}

// A store that fails at any write, or is busy, leaves the tree, the file and every key as they
// were, whatever the edit.
TEST_F(CatalogueSessionTest, edit_whoseStoreFailsAtAnyWrite_changesNothing)
{
    const std::vector<std::string> outline = {"G", ">A", ">B", ">C", ">D", "H"};
    const Keys keys = {{"A10", "a"}, {"B11", "b"}, {"C12", "c"}, {"D13", "d"}, {"H01", "h"}};
    const struct {
        const char* what;
        std::function<EditResult(CatalogueSession&)> edit;
    } edits[] = {
        {"delete", [](CatalogueSession& s) { return s.removeEntry(placeOfLine(s.tree(), ">A")); }},
        {"move into another group",
         [](CatalogueSession& s) {
             return s.moveEntry(placeOfLine(s.tree(), ">B"), placeOfLine(s.tree(), "H"), 0);
         }},
        {"import",
         [](CatalogueSession& s) {
             return s.addCampaign(placeOfLine(s.tree(), "G"), "Neu", "/kampagnen/neu");
         }},
        {"backup entry with its record",
         [](CatalogueSession& s) {
             tavrolin::BackupRecord record;
             record.madeAt = "2024-05-03T12:22:05Z";
             record.gameHeld = tavrolin::BackupRecord::GameHeld::Original;
             record.fileCount = 31;
             return s.addBackupEntry("/sicherung/Backup0", record);
         }},
    };
    for (const auto& edit : edits) {
        for (int failAt = 0; failAt < 40; ++failAt) {
            SCOPED_TRACE(std::string(edit.what) + ", failing from write " + std::to_string(failAt));
            {
                SettingsAccessor registry;
                registry.deleteKey(settings::NodeKeysRoot);
            }
            auto script = std::make_shared<StoreScript>();
            auto session = start(outline, keys, ScriptedStore::opener(script));
            const std::string before = readBytes(file());
#ifdef _WIN32
            // The registry has no transactions: there the steps are taken back by hand, which
            // takes a store that works again after its failure.
            script->failAt(failAt, true);
#else
            script->failAt(failAt);
#endif
            bool failed = false;
            try {
                edit.edit(*session);
            } catch (const tavrolin::Error& error) {
                failed = true;
                EXPECT_NE(std::string(error.what()).find("bleiben unverändert"), std::string::npos)
                    << error.what();
            }
            script->heal();
            if (!failed) {
                // The edit needed fewer writes than failAt: it is made whole.
                EXPECT_NE(readBytes(file()), before);
                break;
            }
            EXPECT_EQ(readBytes(file()), before);
            EXPECT_EQ(outlineOf(session->tree()), outline);
            EXPECT_EQ(storedKeys(), keys);
        }
    }
    SCOPED_TRACE("busy");
    {
        SettingsAccessor registry;
        registry.deleteKey(settings::NodeKeysRoot);
    }
    auto script = std::make_shared<StoreScript>();
    auto session = start(outline, keys, ScriptedStore::opener(script));
    script->busy = true;
    EXPECT_THROW(session->removeEntry(placeOfLine(session->tree(), ">A")), tavrolin::Error);
    script->heal();
    EXPECT_EQ(outlineOf(session->tree()), outline);
    EXPECT_EQ(storedKeys(), keys);
}

// A key that no entry has, standing where a new, renamed or moved entry's key goes, is never
// shown for that entry: it is set aside under a name no entry can form, and kept.
TEST_F(CatalogueSessionTest, leftoverKey_isSetAsideAndNeverInherited)
{
    const std::vector<std::string> outline = {"G", ">A", "H"};
    const struct {
        const char* what;
        Keys leftover;
        std::function<EditResult(CatalogueSession&)> edit;
        const char* entry;
        const char* expectedFolder; // empty: none
    } cases[] = {
        {"new top-level entry where a deleted one stood",
         {{"Inselwelt02", "alt"}},
         [](CatalogueSession& s) { return s.addEntry(NodePlace{}, "Inselwelt"); },
         "Inselwelt", ""},
        {"rename to a name whose key is left over",
         {{"Inselwelt10", "alt"}},
         [](CatalogueSession& s) {
             CatalogueNode* a = s.tree().topLevelNode(0)->child(0);
             EXPECT_EQ(s.beginRename(*a, "Inselwelt"), "");
             return s.finishPendingRenames();
         },
         ">Inselwelt", "eigenes-a"},
        {"move to a place whose key is left over",
         {{"A11", "alt"}},
         [](CatalogueSession& s) {
             const CatalogueNode* h = s.tree().topLevelNode(1);
             s.addEntry(tavrolin::placeOf(h), "Z");
             return s.moveEntry(placeOfLine(s.tree(), ">A"),
                                tavrolin::placeOf(s.tree().topLevelNode(1)), 1);
         },
         ">A", "eigenes-a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        {
            SettingsAccessor registry;
            registry.deleteKey(settings::NodeKeysRoot);
        }
        Keys keys = c.leftover;
        keys["A10"] = "eigenes-a";
        auto session = start(outline, keys);
        const EditResult result = c.edit(*session);
        ASSERT_TRUE(result.made()) << result.message;
        ASSERT_EQ(result.setAside.size(), 1u);
        const auto& [leftoverKey, folder] = *c.leftover.begin();
        EXPECT_EQ(result.setAside[0].key, leftoverKey);
        EXPECT_EQ(result.setAside[0].folder, folder);
        const Keys stored = storedKeys();
        EXPECT_EQ(stored.at(leftoverKey + " (beiseitegelegt)"), folder);
        // The entry shows no folder but its own.
        const auto shown = shownFolders(*session);
        const auto it = shown.find(c.entry);
        EXPECT_EQ(it == shown.end() ? std::string() : it->second, c.expectedFolder);
        for (const auto& [entry, shownFolder] : shown)
            EXPECT_NE(shownFolder, folder) << entry;
    }
}

// Names whose key the store would read as another: a backslash at either end or two in a row.
// "\Inselwelt" as the first child of an empty group would read G2 > Inselwelt's key.
TEST_F(CatalogueSessionTest, name_thatTheStoreWouldReadAsAnotherKey_isRefused)
{
    const struct {
        const char* name;
        bool refused;
    } cases[] = {
        {"\\Inselwelt", true}, {"Inselwelt\\", true}, {"Insel\\\\welt", true},
        {"Insel\\welt", false}, {"Insel welt", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CatalogueSession::nameProblem(c.name).empty(), !c.refused);
        if (!c.refused)
            continue;
        {
            SettingsAccessor registry;
            registry.deleteKey(settings::NodeKeysRoot);
        }
        auto session = start({"G1", "G2", ">Inselwelt"}, {{"Inselwelt10", "g2"}});
        const EditResult added = session->addEntry(placeOfLine(session->tree(), "G1"), c.name);
        EXPECT_EQ(added.outcome, Outcome::Refused);
        EXPECT_EQ(added.message, CatalogueSession::nameProblem(c.name));
        CatalogueNode* other = session->tree().topLevelNode(1)->child(0);
        EXPECT_EQ(session->beginRename(*other, c.name), CatalogueSession::nameProblem(c.name));
        EXPECT_EQ(outlineOf(session->tree()),
                  (std::vector<std::string>{"G1", "G2", ">Inselwelt"}));
    }
}

// A save that fails after the keys moved puts every key back, and the tree too.
TEST_F(CatalogueSessionTest, saveThatFails_putsTheTreeAndEveryKeyBack)
{
    const std::vector<std::string> outline = {"G", ">A", ">B", ">C"};
    const Keys keys = {{"A10", "a"}, {"B11", "b"}, {"C12", "c"}};
    auto session = start(outline, keys);
    // The file's name now stands for a folder: the new file cannot take its place.
    fs::remove(fs::u8path(file()));
    fs::create_directory(fs::u8path(file()));
    EXPECT_THROW(session->removeEntry(placeOfLine(session->tree(), ">A")), tavrolin::Error);
    EXPECT_EQ(outlineOf(session->tree()), outline);
    EXPECT_EQ(storedKeys(), keys);
    EXPECT_THROW(session->moveEntry(placeOfLine(session->tree(), ">C"),
                                    placeOfLine(session->tree(), "G"), 0),
                 tavrolin::Error);
    EXPECT_EQ(outlineOf(session->tree()), outline);
    EXPECT_EQ(storedKeys(), keys);
}

// A folder keeps every letter, also those that the catalogue's code page lacks (a Polish folder
// name, a profile folder in Greek). A folder the store cannot write leaves no key behind: the
// entry keeps having no folder, rather than a key without one.
TEST_F(CatalogueSessionTest, storeFolder_keepsEveryLetterAndLeavesNoKeyWhenItFails)
{
    const std::vector<std::string> outline = {"G", ">A", ">B"};
    auto session = start(outline, {{"B11", "b"}});
    const std::string folders[] = {"C:\\Kampagnen\\Żółw Łódź",
                                   "C:\\Users\\Σοφία\\AppData\\Roaming\\Tavrolin",
                                   "/home/spieler/Kampagnen/Nordmärker 日本"};
    for (const std::string& folder : folders) {
        SCOPED_TRACE(folder);
        session->storeFolder(placeOfLine(session->tree(), ">A"), folder);
        EXPECT_EQ(shownFolders(*session), (std::map<std::string, std::string>{
                                               {">A", folder}, {">B", "b"}}));
        EXPECT_EQ(storedKeys(), (Keys{{"A10", folder}, {"B11", "b"}}));
        SettingsAccessor registry;
        registry.deleteKey(std::string(settings::NodeKeysRoot) + "\\A10");
    }
#ifdef _WIN32
    // The registry takes no bytes that are no UTF-8; the key made for them goes again.
    EXPECT_THROW(session->storeFolder(placeOfLine(session->tree(), ">A"), "C:\\Kampagnen\\\xFF"),
                 tavrolin::Error);
    EXPECT_EQ(storedKeys(), (Keys{{"B11", "b"}}));
#endif
}

// Backups: one number for the entry and its folder, above every number an entry of the group
// bears, and never two entries of one name.
TEST_F(CatalogueSessionTest, backupEntry_takesOneNumberForItsNameAndFolder)
{
    const struct {
        const char* what;
        std::vector<std::string> outline;
        std::vector<const char*> existingFolders;
        const char* folderGiven; // empty: the proposal
        const char* expected;
    } cases[] = {
        {"no group yet", {"Alternative Kampagnen"}, {}, "", "Backup0"},
        {"after Backup0 of Backup0 to Backup2 was deleted",
         {"Backups", ">Backup1", ">Backup2"},
         {"Backups/Backup0", "Backups/Backup1", "Backups/Backup2"},
         "",
         "Backup3"},
        {"a folder of the proposed name exists", {"Backups", ">Backup0"}, {"Backups/Backup1"}, "",
         "Backup2"},
        {"a folder given by the user named after a free number", {"Backups", ">Backup0"}, {},
         "Sicherungen/Backup7", "Backup7"},
        {"a folder named after a number an entry bears", {"Backups", ">Backup0", ">Backup1"}, {},
         "Anderswo/Backup0", "Backup2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir() / "Backups");
        for (const char* folder : c.existingFolders)
            fs::create_directories(dir() / folder);
        auto session = start(c.outline, {});
        const std::string proposal = session->proposedBackupFolder();
        const std::string folder = *c.folderGiven ? path(c.folderGiven) : proposal;
        const EditResult result = session->addBackupEntry(folder);
        ASSERT_TRUE(result.made()) << result.message;
        CatalogueNode* entry = nullptr;
        ASSERT_TRUE(tavrolin::findPlace(session->tree(), result.entry, entry));
        EXPECT_EQ(entry->text(), c.expected);
        EXPECT_EQ(entry->parent()->text(), "Backups");
        EXPECT_EQ(session->folderOf(*entry), folder);
        if (!*c.folderGiven) {
            EXPECT_EQ(fs::u8path(proposal).filename().string(), c.expected);
        }
        std::map<std::string, int> names;
        for (int row = 0; row < entry->parent()->childCount(); ++row)
            EXPECT_EQ(++names[entry->parent()->child(row)->text()], 1);
    }
}

// A backup's record lives in its key beside "Path": a delete that renumbers the later backups and
// a rename take it along, and the backup of the game's own files is the one made first, wherever
// it stands.
TEST_F(CatalogueSessionTest, backupRecord_movesWithItsKey_andTheOriginalIsTheOldest)
{
    using tavrolin::BackupRecord;
    auto session = start({"Alternative Kampagnen", ">Inselwelt"}, {{"Inselwelt10", "/k/insel"}});
    EXPECT_EQ(session->originalBackup(), nullptr);
    const auto record = [](const char* madeAt, BackupRecord::GameHeld held, const char* campaign) {
        BackupRecord made;
        made.madeAt = madeAt;
        made.gameHeld = held;
        made.campaign = campaign;
        made.fileCount = 31;
        return made;
    };
    const BackupRecord ofInselwelt =
        record("2024-05-01T08:00:00Z", BackupRecord::GameHeld::Campaign,
               "Alternative Kampagnen > Inselwelt");
    const BackupRecord older = record("2024-04-30T23:59:59Z", BackupRecord::GameHeld::Original, "");
    const BackupRecord younger =
        record("2024-05-02T08:00:00Z", BackupRecord::GameHeld::Original, "");
    for (const auto& [folder, made] :
         {std::pair{"/s/Backup0", ofInselwelt}, std::pair{"/s/Backup1", older},
          std::pair{"/s/Backup2", younger}})
        ASSERT_TRUE(session->addBackupEntry(folder, made).made());
    // An entry made without a record, as by an earlier release, has none.
    ASSERT_TRUE(session->addBackupEntry("/s/Backup3").made());

    const CatalogueNode* group = session->tree().topLevelNode(1);
    ASSERT_EQ(group->childCount(), 4);
    EXPECT_EQ(session->backupRecordOf(*group->child(0)), ofInselwelt);
    EXPECT_EQ(session->backupRecordOf(*group->child(3)), std::nullopt);
    EXPECT_TRUE(session->isBackupEntry(*group->child(3)));
    EXPECT_FALSE(session->isBackupEntry(*session->tree().topLevelNode(0)->child(0)));
    EXPECT_EQ(session->originalBackup(), group->child(1));

    // The delete renumbers Backup1 from key Backup111 to Backup110, its record with it.
    ASSERT_TRUE(session->removeEntry(placeOfLine(session->tree(), ">Backup0")).made());
    ASSERT_EQ(group->childCount(), 3);
    EXPECT_EQ(session->originalBackup(), group->child(0));
    EXPECT_EQ(session->backupRecordOf(*group->child(0)), older);
    EXPECT_EQ(session->backupRecordOf(*group->child(1)), younger);
    {
        SettingsAccessor registry;
        ASSERT_TRUE(registry.openKey(std::string(settings::NodeKeysRoot) + "\\Backup110", false));
        EXPECT_EQ(registry.readString(settings::BackupMadeValue), older.madeAt);
        EXPECT_EQ(registry.readString(settings::NodePathValue), "/s/Backup1");
    }
    EXPECT_FALSE(SettingsAccessor().keyExists(std::string(settings::NodeKeysRoot) + "\\Backup111"));

    // A rename takes it along too.
    ASSERT_EQ(session->beginRename(*group->child(0), "Erste Sicherung"), "");
    ASSERT_TRUE(session->finishPendingRenames().made());
    EXPECT_EQ(session->backupRecordOf(*group->child(0)), older);
    EXPECT_EQ(session->originalBackup(), group->child(0));
}

// A file that another program left invalid is loaded as far as it reads, and never saved over:
// every edit is refused with the load's message, which names the kept copy, until the file is
// repaired.
TEST_F(CatalogueSessionTest, fileThatDidNotLoadWhole_isNeverSavedOverUntilRepaired)
{
    auto session = start({"Alternative Kampagnen", ">Inselwelt", "Backups", ">Backup0"},
                         {{"Backup010", "/sicherung/0"}});
    // Another program leaves a line three levels deep before "Backups".
    const std::string invalid = fileOf({"Alternative Kampagnen", ">Inselwelt", ">>>Zu tief",
                                        "Backups", ">Backup0"});
    writeBytes(file(), invalid);
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            session->addEntry(NodePlace{}, "Neu");
            FAIL() << "an edit of a partly loaded file was made";
        } catch (const tavrolin::Error& refused) {
            const std::string message = refused.what();
            EXPECT_NE(message.find("Ungültige Ebene"), std::string::npos) << message;
            EXPECT_NE(message.find(tavrolin::catalogue_file::backupPathOf(file())),
                      std::string::npos)
                << message;
        }
        EXPECT_FALSE(session->editable());
        EXPECT_EQ(readBytes(file()), invalid);
    }
    EXPECT_EQ(readBytes(tavrolin::catalogue_file::backupPathOf(file())), invalid);
    // Repaired, the file is loaded anew at the next edit, which is made.
    writeBytes(file(), fileOf({"Alternative Kampagnen", ">Inselwelt", "Backups", ">Backup0"}));
    const EditResult result = session->addEntry(NodePlace{}, "Neu");
    EXPECT_EQ(result.outcome, Outcome::Repeated) << result.message;
    EXPECT_TRUE(session->editable());
    EXPECT_EQ(readBytes(file()),
              fileOf({"Alternative Kampagnen", ">Inselwelt", "Backups", ">Backup0", "Neu"}));
}

namespace {

// The place of the node at a path of texts joined by '/'; the top level for the empty path.
NodePlace placeAt(const tavrolin::CatalogueTree& tree, const std::string& path)
{
    CatalogueNode* found = nullptr;
    size_t start = 0;
    while (start < path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        const std::string text = path.substr(start, end - start);
        CatalogueNode* next = nullptr;
        for (int row = 0; row < tree.childCountOf(found) && !next; ++row)
            if (tree.childOf(found, row)->text() == text)
                next = tree.childOf(found, row);
        EXPECT_NE(next, nullptr) << path;
        if (!next)
            return {};
        found = next;
        start = end + 1;
    }
    return tavrolin::placeOf(found);
}

} // namespace

// A move renames the key of every entry whose text, level or index gives another key, once,
// and the tree and the file follow.
TEST_F(CatalogueSessionTest, move_renamesTheKeyOfEveryEntryWhoseKeyChanges)
{
    const struct {
        const char* what;
        std::vector<std::string> outline;
        std::string moved, newParent;
        int row;
        Keys before, after;
        std::vector<std::string> outlineAfter;
    } cases[] = {
        {"up among siblings", {"G", ">A", ">B", ">C"}, "G/C", "G", 1,
         {{"A10", "a"}, {"B11", "b"}, {"C12", "c"}},
         {{"A10", "a"}, {"C11", "c"}, {"B12", "b"}},
         {"G", ">A", ">C", ">B"}},
        {"down among siblings", {"G", ">A", ">B", ">C"}, "G/A", "G", 2,
         {{"A10", "a"}, {"B11", "b"}, {"C12", "c"}},
         {{"B10", "b"}, {"C11", "c"}, {"A12", "a"}},
         {"G", ">B", ">C", ">A"}},
        {"siblings of one text trade their keys", {"G", ">T", ">T", ">T"}, "G/T", "G", 2,
         {{"T10", "erstes"}, {"T11", "zweites"}, {"T12", "drittes"}},
         {{"T10", "zweites"}, {"T11", "drittes"}, {"T12", "erstes"}},
         {"G", ">T", ">T", ">T"}},
        {"into another group: both ends renumbered",
         {"G", ">A", ">B", ">C", "H", ">X", ">Y"}, "G/A", "H", 1,
         {{"A10", "a"}, {"B11", "b"}, {"C12", "c"}, {"X10", "x"}, {"Y11", "y"}},
         {{"B10", "b"}, {"C11", "c"}, {"X10", "x"}, {"A11", "a"}, {"Y12", "y"}},
         {"G", ">B", ">C", "H", ">X", ">A", ">Y"}},
        {"a subtree to the top level: every level below follows",
         {"G", ">S", ">>K", ">>>L", ">B", "H"}, "G/S", "", 1,
         {{"S10", "s"}, {"K20", "k"}, {"L30", "l"}, {"B11", "b"}, {"H01", "h"}},
         {{"S01", "s"}, {"K10", "k"}, {"L20", "l"}, {"B10", "b"}, {"H02", "h"}},
         {"G", ">B", "S", ">K", ">>L", "H"}},
        {"two entries that share a key keep sharing it, and it moves once",
         {"G", ">S", ">>P", ">>>Z", ">>Q", ">>>Z"}, "G/S", "", 0,
         {{"S10", "s"}, {"P20", "p"}, {"Q21", "q"}, {"Z30", "z"}, {"G00", "g"}},
         {{"S00", "s"}, {"P10", "p"}, {"Q11", "q"}, {"Z20", "z"}, {"G01", "g"}},
         {"S", ">P", ">>Z", ">Q", ">>Z", "G"}},
        {"entries without a key are passed over", {"G", ">A", ">B", ">C"}, "G/C", "G", 0,
         {{"B11", "b"}},
         {{"B12", "b"}},
         {"G", ">C", ">A", ">B"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        {
            SettingsAccessor registry;
            registry.deleteKey(settings::NodeKeysRoot);
        }
        auto session = start(c.outline, c.before);
        const EditResult result = session->moveEntry(placeAt(session->tree(), c.moved),
                                                     placeAt(session->tree(), c.newParent), c.row);
        ASSERT_EQ(result.outcome, Outcome::Done) << result.message;
        EXPECT_EQ(storedKeys(), c.after);
        EXPECT_EQ(outlineOf(session->tree()), c.outlineAfter);
        EXPECT_EQ(readBytes(file()), fileOf(c.outlineAfter));
    }
}

// A move that would give an entry the key another one has, or part two entries sharing one
// folder, is refused before anything changes, naming both.
TEST_F(CatalogueSessionTest, move_thatWouldBringTwoEntriesToOneKey_isRefusedNamingBoth)
{
    const struct {
        const char* what;
        std::vector<std::string> outline;
        std::string moved, newParent;
        int row;
        std::vector<std::string> named;
        bool separates;
    } cases[] = {
        {"up onto the key of an entry in another group", {"G", ">A", ">B", "H", ">X", ">A"},
         "H/A", "H", 0, {"H > A", "G > A"}, false},
        {"a sibling pushed onto another group's key", {"G", ">Q", ">B", "H", ">B", ">Y"}, "H/Y",
         "H", 0, {"H > B", "G > B"}, false},
        {"an entry below the moved one reaches another's level", {"G", ">S", ">>K", "H", ">K"},
         "G/S", "", 2, {"S > K", "H > K"}, false},
        {"two entries sharing a key would be parted", {"G", ">A", "H", ">A", ">B"}, "H/A", "H",
         1, {"H > A", "G > A"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto session = start(c.outline, {});
        const std::string before = readBytes(file());
        const EditResult result = session->moveEntry(placeAt(session->tree(), c.moved),
                                                     placeAt(session->tree(), c.newParent), c.row);
        EXPECT_EQ(result.outcome, Outcome::Refused);
        for (const std::string& name : c.named)
            EXPECT_NE(result.message.find("\"" + name + "\""), std::string::npos)
                << result.message;
        EXPECT_EQ(result.message.find("teilen sich") != std::string::npos, c.separates)
            << result.message;
        EXPECT_EQ(outlineOf(session->tree()), c.outline);
        EXPECT_EQ(readBytes(file()), before);
    }
}

// The keys of a deeper entry's siblings, of entries whose text holds a backslash, and of a
// store without the key of node keys.
TEST_F(CatalogueSessionTest, remove_touchesOnlyTheKeysOfItsOwnSiblings)
{
    {
        auto session = start({"G", ">A", ">>B", ">>C"}, {{"B20", "b"}, {"C21", "c"}, {"A10", "a"}});
        session->removeEntry(placeAt(session->tree(), "G/A/B"));
        EXPECT_EQ(storedKeys(), (Keys{{"A10", "a"}, {"C20", "c"}}));
    }
    {
        SettingsAccessor registry;
        registry.deleteKey(settings::NodeKeysRoot);
    }
    {
        auto session = start({"G", ">Teil\\Eins", ">B"}, {{"Teil\\Eins10", "t"}, {"B11", "b"}});
        session->removeEntry(placeAt(session->tree(), "G/Teil\\Eins"));
        // The first part of the path stays: only the entry's own last key goes.
        EXPECT_EQ(storedKeys(), (Keys{{"B10", "b"}, {"Teil", ""}}));
        EXPECT_FALSE(SettingsAccessor().keyExists(std::string(settings::NodeKeysRoot) +
                                                  "\\Teil\\Eins10"));
    }
    {
        SettingsAccessor registry;
        registry.deleteKey(settings::NodeKeysRoot);
    }
    // Keys below the root that bare node keys would name if taken from there.
    for (const char* key : {"A10", "B11"}) {
        SettingsAccessor registry;
        registry.openKey(key, true);
        registry.writeString("Path", key);
    }
    auto session = start({"G", ">A", ">B"}, {});
    EXPECT_TRUE(session->removeEntry(placeAt(session->tree(), "G/A")).made());
    SettingsAccessor registry;
    EXPECT_TRUE(registry.keyExists("A10"));
    EXPECT_TRUE(registry.keyExists("B11"));
    EXPECT_FALSE(registry.keyExists("B10"));
    EXPECT_FALSE(registry.keyExists(settings::NodeKeysRoot));
}

#ifndef _WIN32

// A delete while another program saves the file, at the moment after the keys moved and before
// the catalogue is saved: the keys go back, the file is loaded anew, and the delete is made
// there, so that every entry still shows its own folder.
TEST_F(CatalogueSessionTest, deleteWhileAnotherProgramSaves_isMadeOnItsFileWithEveryKeyInPlace)
{
    auto script = std::make_shared<StoreScript>();
    auto session = start({"G", ">Teil", ">Teil", ">Teil"},
                         {{"Teil10", "erstes"}, {"Teil11", "zweites"}, {"Teil12", "drittes"}},
                         ScriptedStore::opener(script));
    const std::string theirs = fileOf({"G", ">Teil", ">Teil", ">Teil", "Von nebenan"});
    tavrolin::testing::CuedChild other([&] { writeBytes(file(), theirs); });
    script->afterCommit = [&] {
        if (!other.cued())
            ASSERT_TRUE(other.cue());
    };
    const EditResult result = session->removeEntry(placeOfLine(session->tree(), ">Teil"));
    script->afterCommit = nullptr;
    ASSERT_TRUE(other.cued());
    EXPECT_EQ(result.outcome, Outcome::Repeated) << result.message;
    EXPECT_EQ(outlineOf(session->tree()),
              (std::vector<std::string>{"G", ">Teil", ">Teil", "Von nebenan"}));
    EXPECT_EQ(readBytes(file()), fileOf({"G", ">Teil", ">Teil", "Von nebenan"}));
    EXPECT_EQ(storedKeys(), (Keys{{"Teil10", "zweites"}, {"Teil11", "drittes"}}));
}

// Another program leaves the file so that a line lies three levels deep before "Backups": two
// edits after it are refused, and the file, with "Backups > Backup0", stays as it is.
TEST_F(CatalogueSessionTest, invalidFileFromAnotherProgram_twoEditsLoseNoBackupsEntry)
{
    auto session = start({"Alternative Kampagnen", ">Inselwelt", "Backups", ">Backup0"},
                         {{"Backup010", "/sicherung/0"}});
    const std::string invalid = fileOf({"Alternative Kampagnen", ">Inselwelt", ">>>Zu tief",
                                        "Backups", ">Backup0"});
    tavrolin::testing::CuedChild other([&] { writeBytes(file(), invalid); });
    ASSERT_TRUE(other.cue());
    for (const auto& edit : std::vector<std::function<void()>>{
             [&] { session->addEntry(NodePlace{}, "Neu"); },
             [&] { session->removeEntry(placeOfLine(session->tree(), ">Inselwelt")); }}) {
        EXPECT_THROW(edit(), tavrolin::Error);
        EXPECT_EQ(readBytes(file()), invalid);
    }
    EXPECT_EQ(storedKeys(), (Keys{{"Backup010", "/sicherung/0"}}));
}

#endif
