// Moving the catalogue to another folder, and opening another folder's catalogue: the files and
// every stored folder inside them move together or not at all.
#include "catalogue/CatalogueRelocation.h"
#include "catalogue/CatalogueSession.h"

#include "base/Errors.h"
#include "catalogue/CatalogueFile.h"
#include "store/SettingsAccessor.h"
#include "store/SettingsKeys.h"
#include "support/ScriptedStore.h"
#include "support/TempDirTest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <map>
#include <optional>
#include <string>

using tavrolin::CatalogueSession;
using tavrolin::EditResult;
using tavrolin::SettingsAccessor;
using tavrolin::testing::ScriptedStore;
using tavrolin::testing::StoreScript;
namespace settings = tavrolin::settings;
namespace relocation = tavrolin::catalogue_relocation;
namespace fs = std::filesystem;

namespace {

#ifdef _WIN32
// Expected folders are compared with stored ones as exact strings, so they are joined with the
// separator the platform itself uses.
const std::string Sep = "\\";
#else
const std::string Sep = "/";
#endif

// Binary mode keeps CR LF as stored on either platform, so contents compare byte for byte. A file
// that cannot be opened reads as an empty string.
std::string readBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Makes the parent folders first, since an output stream creates the file but not the folders
// above it. An existing file is replaced.
void writeBytes(const fs::path& path, const std::string& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Every file below a folder, by its path relative to it, with its content.
std::map<std::string, std::string> filesIn(const fs::path& folder)
{
    std::map<std::string, std::string> files;
    std::error_code error;
    // A missing folder sets the error and gives an empty map instead of throwing. Names that begin
    // with a dot are passed over, and so are folders, so an empty folder left behind does not show
    // here. The generic form gives keys with "/" on Windows too.
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error))
        if (it->is_regular_file() && it->path().filename().string()[0] != '.')
            files[fs::relative(it->path(), folder).generic_string()] = readBytes(it->path());
    return files;
}

void writeFolder(const std::string& key, const std::string& folder)
{
    SettingsAccessor registry;
    registry.openKey(std::string(settings::NodeKeysRoot) + "\\" + key, true);
    registry.writeString(settings::NodePathValue, folder);
}

// The placeholder for a missing key keeps a lost key apart from one whose folder is empty when
// whole maps are compared.
std::string folderOf(const std::string& key)
{
    SettingsAccessor registry;
    if (!registry.keyExists(std::string(settings::NodeKeysRoot) + "\\" + key))
        return "(kein Schlüssel)";
    registry.openKey(std::string(settings::NodeKeysRoot) + "\\" + key, false);
    return registry.readString(settings::NodePathValue);
}

std::string storedCatalogueFolder()
{
    SettingsAccessor registry;
    if (!registry.keyExists(settings::CatalogueDirectoryKey))
        return {};
    registry.openKey(settings::CatalogueDirectoryKey, false);
    return registry.readString(settings::CatalogueDirectoryValue);
}

// Fixture for the moves: start() lays out the files and stored folders, foldersBefore() states the
// same folders as expected values, and storedFolders() reads back what the store holds now.
class CatalogueMoveTest : public tavrolin::testing::TempDirTest {
protected:
    std::string oldFolder() const { return path("alt"); }
    // Two levels that do not exist yet, so a move has to make "neu" as well as "Katalog", and a
    // failed one has to take both away again.
    std::string newFolder() const { return path("neu" + Sep + "Katalog"); }

    // A catalogue in "alt" with its readme, two unpacked campaigns in "Kampagnen" and a backup
    // beside them; three stored folders inside "Kampagnen" (one of a key of no entry, one in a
    // nested key), one outside the catalogue and one in its Backups folder, which stays.
    std::unique_ptr<CatalogueSession> start(CatalogueSession::StoreOpener store = {})
    {
        const fs::path alt = dir() / "alt";
        // Six nodes, one per line, with the tab giving the level. The tests that count nodes after
        // a move rely on this number.
        writeBytes(alt / "Campaigns.itm",
                   "Alternative Kampagnen\r\n\tInselwelt\r\n\tWüste\r\n\tFremd\r\nBackups\r\n"
                   "\tBackup0\r\n");
        writeBytes(alt / "Readme.txt", "Lies mich\r\n");
        writeBytes(alt / "Kampagnen" / "Inselwelt" / "MISSION.DAT", "insel");
        writeBytes(alt / "Kampagnen" / "Wueste" / "Txt" / "TEXT.ENG", "wueste");
        writeBytes(alt / "Backups" / "Backup0" / "MISSION.DAT", "original");
        // A node key is the entry's text, its level and its row among its siblings: Inselwelt at
        // level 1, row 0 gives "Inselwelt10", and Backup0 in the second group gives "Backup010".
        writeFolder("Inselwelt10", oldFolder() + Sep + "Kampagnen" + Sep + "Inselwelt");
        // The trailing separator is deliberate test data: the moved folder is expected to keep it.
        writeFolder("Wüste11", oldFolder() + Sep + "Kampagnen" + Sep + "Wueste" + Sep);
        writeFolder("Ecke\\Alt112", oldFolder() + Sep + "Kampagnen");
        writeFolder("Fremd12", path("fremd"));
        writeFolder("Backup010", oldFolder() + Sep + "Backups" + Sep + "Backup0");
        // A sibling whose name starts like the moved folder does not lie inside it.
        writeFolder("Nachbar13", oldFolder() + Sep + "Kampagnen2");
        {
            SettingsAccessor registry;
            registry.openKey(settings::CatalogueDirectoryKey, true);
            registry.writeString(settings::CatalogueDirectoryValue, oldFolder());
        }
        // The layout and the stored folders must be in place before this point, as load() reads
        // the catalogue from the folder given here. An empty opener is passed on when the test
        // gives none.
        auto session = std::make_unique<CatalogueSession>(oldFolder(), std::move(store));
        session->load();
        return session;
    }

    // Reads through accessors of its own and not through the opener given to the session, so it
    // shows what has reached the store. The key list must match the keys that start() writes.
    std::map<std::string, std::string> storedFolders() const
    {
        std::map<std::string, std::string> folders;
        for (const char* key :
             {"Inselwelt10", "Wüste11", "Ecke\\Alt112", "Fremd12", "Backup010", "Nachbar13"})
            folders[key] = folderOf(key);
        return folders;
    }

    // Mirrors the writeFolder calls in start(); a change to one needs the same change in the
    // other.
    std::map<std::string, std::string> foldersBefore() const
    {
        return {{"Inselwelt10", oldFolder() + Sep + "Kampagnen" + Sep + "Inselwelt"},
                {"Wüste11", oldFolder() + Sep + "Kampagnen" + Sep + "Wueste" + Sep},
                {"Ecke\\Alt112", oldFolder() + Sep + "Kampagnen"},
                {"Fremd12", path("fremd")},
                {"Backup010", oldFolder() + Sep + "Backups" + Sep + "Backup0"},
                {"Nachbar13", oldFolder() + Sep + "Kampagnen2"}};
    }
};

} // namespace

// Compares the files and the store after the move with a snapshot taken before it, so a lost,
// changed or extra file shows up as well as a wrong folder.
TEST_F(CatalogueMoveTest, move_takesTheFilesAndRewritesEveryStoredFolderInside)
{
    auto session = start();
    const auto before = filesIn(dir() / "alt");

    const EditResult result = session->moveCatalogue(newFolder());

    ASSERT_EQ(result.outcome, EditResult::Outcome::Done) << result.message;
    EXPECT_EQ(session->directory(), newFolder());
    EXPECT_EQ(storedCatalogueFolder(), newFolder());
    EXPECT_EQ(session->tree().nodeCount(), 6);
    const std::string kampagnen = newFolder() + Sep + "Kampagnen";
    // Starts from the old values and replaces just the three inside "Kampagnen", so the comparison
    // also proves that Fremd12, Backup010 and Nachbar13 were left alone.
    auto expected = foldersBefore();
    expected["Inselwelt10"] = kampagnen + Sep + "Inselwelt";
    expected["Wüste11"] = kampagnen + Sep + "Wueste" + Sep;
    expected["Ecke\\Alt112"] = kampagnen;
    EXPECT_EQ(storedFolders(), expected);

    // The catalogue's own files moved whole; the backups stay where their folders say.
    auto moved = filesIn(dir() / "neu" / "Katalog");
    auto stayed = filesIn(dir() / "alt");
    EXPECT_EQ(stayed, (std::map<std::string, std::string>{
                          {"Backups/Backup0/MISSION.DAT", "original"}}));
    // Both halves together must give the old set: four files in the new folder and the one backup
    // in the old make the five that start() wrote.
    moved.insert(stayed.begin(), stayed.end());
    EXPECT_EQ(moved, before);

    for (const char* named : {"Campaigns.itm", "Readme.txt", "Kampagnen"})
        EXPECT_NE(result.message.find(named), std::string::npos) << result.message;
    // The three are Inselwelt10, Wüste11 and Alt112; the catalogue's own stored folder is not part
    // of the count.
    EXPECT_NE(result.message.find("3 gespeicherte Verzeichnisangaben"), std::string::npos)
        << result.message;
}

// Failing at any write of the store, after the files have moved, the move leaves the files,
// every stored folder and the catalogue folder as they were.
TEST_F(CatalogueMoveTest, move_whoseStoreFailsAtAnyWrite_leavesEverythingAsBefore)
{
    bool madeWhole = false;
    // Each round fails one write later than the last, until the move needs fewer writes than that
    // and succeeds. Should 20 rounds not be enough, madeWhole stays false and the final check
    // fails, so the loop cannot end without having covered every write.
    for (int failAt = 0; failAt < 20 && !madeWhole; ++failAt) {
        SCOPED_TRACE("failing from write " + std::to_string(failAt));
        {
            // Each round needs the state of a first run: settings of the last round go, and below
            // both folders, before start() writes them again.
            SettingsAccessor registry;
            registry.deleteKey(settings::ProgramKey);
        }
        std::error_code ignored;
        fs::remove_all(dir() / "alt", ignored);
        fs::remove_all(dir() / "neu", ignored);
        auto script = std::make_shared<StoreScript>();
        // The script is armed only after start() and the snapshot, so that the failure falls into
        // the move and not into the preparation.
        auto session = start(ScriptedStore::opener(script));
        const auto files = filesIn(dir() / "alt");
#ifdef _WIN32
        // The registry has no transactions: the values are put back by hand, which takes a
        // store that works again after its failure.
        script->failAt(failAt, true);
#else
        script->failAt(failAt);
#endif
        try {
            const EditResult result = session->moveCatalogue(newFolder());
            madeWhole = true;
            EXPECT_EQ(result.outcome, EditResult::Outcome::Done);
            // A completed move has changed the files and folders, so the checks for an unchanged
            // state below must not run. The loop then ends through madeWhole.
            continue;
        } catch (const tavrolin::Error& error) {
            EXPECT_NE(std::string(error.what()).find("bleiben unverändert"), std::string::npos)
                << error.what();
        }
        script->heal();
        EXPECT_EQ(filesIn(dir() / "alt"), files);
        // Checks "neu" and not just "Katalog": the parent folder made for the move has to go too.
        EXPECT_FALSE(fs::exists(dir() / "neu"));
        EXPECT_EQ(storedFolders(), foldersBefore());
        EXPECT_EQ(storedCatalogueFolder(), oldFolder());
        // The session in memory must agree with the files and the store again, or its next edit
        // would work on the wrong folder.
        EXPECT_EQ(session->directory(), oldFolder());
        EXPECT_EQ(session->tree().nodeCount(), 6);
    }
    EXPECT_TRUE(madeWhole);
}

// These targets are found unfit beforehand, so the move returns Refused with a message; a store
// that fails midway throws an Error instead.
TEST_F(CatalogueMoveTest, moveThatCannotBeMade_isRefusedAndChangesNothing)
{
    const struct {
        const char* what;
        // A function because the paths need the fixture, and because the last case also has to put
        // a file in the target before the move looks at it.
        std::function<std::string()> target;
        const char* told;
    } cases[] = {
        {"into its own folder", [this] { return oldFolder() + Sep; },
         "bereits"},
        {"into the folder of unpacked campaigns",
         [this] { return oldFolder() + Sep + "Kampagnen" + Sep + "K"; },
         "selbst mit verschoben"},
        {"onto a folder that holds a readme",
         [this] {
             writeBytes(fs::u8path(path("belegt") + Sep + "Readme.txt"), "anderes");
             return path("belegt");
         },
         "bereits eine Datei"},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.what);
        {
            SettingsAccessor registry;
            registry.deleteKey(settings::ProgramKey);
        }
        std::error_code ignored;
        fs::remove_all(dir() / "alt", ignored);
        auto session = start();
        const auto files = filesIn(dir() / "alt");

        // The target is made here, after the snapshot. The readme it may write lies in "belegt",
        // outside "alt", so the comparison below is not disturbed.
        const EditResult result = session->moveCatalogue(each.target());

        EXPECT_EQ(result.outcome, EditResult::Outcome::Refused);
        EXPECT_NE(result.message.find(each.told), std::string::npos) << result.message;
        EXPECT_EQ(filesIn(dir() / "alt"), files);
        EXPECT_EQ(storedFolders(), foldersBefore());
        EXPECT_EQ(storedCatalogueFolder(), oldFolder());
    }
}

TEST_F(CatalogueMoveTest, openIn_loadsAFolderOrStartsACatalogueThere)
{
    auto session = start();
    writeBytes(dir() / "anders" / "Campaigns.itm", "Eins\r\nZwei\r\n\tDrei\r\n");

    session->openCatalogueIn(path("anders"));
    EXPECT_EQ(session->directory(), path("anders"));
    EXPECT_EQ(storedCatalogueFolder(), path("anders"));
    EXPECT_EQ(session->tree().nodeCount(), 3);

    // "leer" does not exist yet: opening it creates the folder and a file with the two standard
    // groups, hence two nodes. The trailing separator is dropped from both the session's and the
    // stored folder.
    session->openCatalogueIn(path("leer") + Sep);
    EXPECT_EQ(session->directory(), path("leer"));
    EXPECT_EQ(storedCatalogueFolder(), path("leer"));
    EXPECT_EQ(readBytes(dir() / "leer" / "Campaigns.itm"), "Alternative Kampagnen\r\nBackups\r\n");
    EXPECT_EQ(session->tree().nodeCount(), 2);
    // Nothing of the first catalogue changed.
    EXPECT_EQ(storedFolders(), foldersBefore());
}

// Written as on Linux; on Windows "/" is "C:\" at the start and "\" elsewhere.
std::string native(std::string path)
{
#ifdef _WIN32
    // Turns "/a/Kampagnen" into "C:\a\Kampagnen".
    for (char& c : path)
        if (c == '/')
            c = '\\';
    return "C:" + path;
#else
    return path;
#endif
}

TEST(CatalogueRelocationTest, relocatedFolder_onlyForFoldersInside)
{
    // The old folder must match from the start and end at a separator or at the end of the text.
    // "/a/Kampagnen2" fails the second rule, "/x/a/Kampagnen" the first, and "/a" is the parent
    // and not inside. What follows the match is carried over: "/X/Y" is appended to
    // "/b/Kampagnen", and a trailing separator stays.
    const struct {
        const char* stored;
        const char* expected; // nullptr: not inside
    } cases[] = {
        {"/a/Kampagnen", "/b/Kampagnen"},
        {"/a/Kampagnen/", "/b/Kampagnen/"},
        {"/a/Kampagnen/X/Y", "/b/Kampagnen/X/Y"},
        {"/a/Kampagnen2", nullptr},
        {"/a", nullptr},
        {"/x/a/Kampagnen", nullptr},
#ifdef _WIN32
        // Windows compares without case, and takes "/" for "\".
        {"/A/kampagnen/X", "/b/Kampagnen/X"},
#else
        {"/a/kampagnen/X", nullptr},
#endif
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.stored);
        const auto relocated = relocation::relocatedFolder(
            native(each.stored), native("/a/Kampagnen"), native("/b/Kampagnen"));
        // The result is an optional: an empty one never equals a string, so a folder wrongly taken
        // as outside fails here too.
        if (each.expected)
            EXPECT_EQ(relocated, native(each.expected));
        else
            EXPECT_EQ(relocated, std::nullopt);
    }
}

// New backups are proposed in the folder kept for them, numbered past the folders there; without
// one, in "Backups" beside the catalogue.
TEST_F(CatalogueMoveTest, backupsFolder_keptOneOrBesideTheCatalogue)
{
    auto session = start();
    // start() has made Backup0 there, so the next number is 1.
    EXPECT_EQ(session->proposedBackupFolder(),
              oldFolder() + Sep + "Backups" + Sep + "Backup1");

    // A folder alone, with no entry in the catalogue, is enough to take its number: Backup1 here
    // makes the proposal Backup2.
    fs::create_directories(dir() / "sicher" / "Backup1");
    session->storeBackupsFolder(path("sicher") + Sep);
    EXPECT_EQ(session->backupsFolder(), path("sicher"));
    EXPECT_EQ(session->proposedBackupFolder(), path("sicher") + Sep + "Backup2");

    session->storeBackupsFolder("");
    // Back beside the catalogue the number is 1 again, because "sicher/Backup1" counts only while
    // proposals go into "sicher".
    EXPECT_EQ(session->proposedBackupFolder(),
              oldFolder() + Sep + "Backups" + Sep + "Backup1");
}
