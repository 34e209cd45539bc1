// The game folder from our store or the user's Wine prefixes: the places and their order, the
// mapping of Windows paths through dosdevices, the choice between prefixes, read-only access
// and the cache.
#include "gamefinder/GameFolderLookup.h"
#include "gamefinder/WinePrefixes.h"
#include "store/RegistryBackend.h"
#include "store/SettingsAccessor.h"
#include "store/SettingsKeys.h"
#include "support/TempDirTest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
namespace gamefinder = tavrolin::gamefinder;
using gamefinder::GameFolderSource;

std::string systemReg(const std::string& windowsPath)
{
    std::string escaped;
    for (const char c : windowsPath) {
        if (c == '\\' || c == '"')
            escaped += '\\';
        escaped += c;
    }
    return "WINE REGISTRY Version 2\n;; All keys relative to REGISTRY\\\\Machine\n\n#arch=win64\n\n"
           "[Software\\\\Microsoft] 1\n@=\"x\"\n\n"
           "[Software\\\\Wow6432Node\\\\BLUE_BYTE\\\\SETTLERS2] 1797398786\n"
           "#time=1dd8d1dff0b6ea2\n\"PATH\"=\"" +
           escaped + "\"\n\n[System\\\\Select] 1\n";
}

class GameFolderLookupTest : public tavrolin::testing::TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        fs::create_directories(path("home"));
        gamefinder::clearGameFolderCache();
    }

    // A prefix below the test folder, as winecfg lays it out: drive_c and the link c: to it.
    // With a PATH, its system.reg holds the game's key; without, some other key.
    std::string makePrefix(const std::string& relative,
                           const std::optional<std::string>& windowsPath)
    {
        fs::create_directories(path(relative + "/drive_c"));
        fs::create_directories(path(relative + "/dosdevices"));
        fs::create_symlink("../drive_c", path(relative + "/dosdevices/c:"));
        writeFile(relative + "/system.reg",
                  windowsPath ? systemReg(*windowsPath) : systemReg("x").substr(0, 90));
        return path(relative);
    }

    void writeFile(const std::string& relative, const std::string& content)
    {
        fs::create_directories(fs::path(path(relative)).parent_path());
        std::ofstream(path(relative), std::ios::binary | std::ios::trunc) << content;
    }

    // The game's program in a folder below the test folder.
    void placeGame(const std::string& folder) { writeFile(folder + "/S2.EXE", "game"); }

    gamefinder::SearchPlaces places() const { return {path("home"), m_winePrefix}; }

    gamefinder::GameFolderLookup lookUp()
    {
        const auto store = tavrolin::openDefaultRegistry();
        return gamefinder::lookUpGameFolder(*store, places());
    }

    std::string m_winePrefix;
};

TEST_F(GameFolderLookupTest, mapWindowsPath_throughDosdevices)
{
    const std::string prefix = makePrefix("pfx", std::nullopt);
    fs::create_directories(path("pfx/drive_c/GAMES/s2"));
    fs::create_directories(path("other/S2"));
    fs::create_symlink(path("other"), path("pfx/dosdevices/d:"));
    fs::create_symlink(path("gone"), path("pfx/dosdevices/f:"));
    fs::create_directories(path("bare/drive_c"));
    writeFile("bare/system.reg", systemReg("C:\\x"));

    const struct {
        std::string prefix;
        std::string windowsPath;
        std::optional<std::string> expected; // below the test folder
    } cases[] = {
        {"pfx", "C:\\Games\\S2", "pfx/drive_c/GAMES/s2"},
        {"pfx", "c:/games/s2/", "pfx/drive_c/GAMES/s2"},
        {"pfx", "C:\\..\\..\\Games\\.\\S2", "pfx/drive_c/GAMES/s2"},
        {"pfx", "C:\\", "pfx/drive_c"},
        {"pfx", "C:\\Neu\\S2", "pfx/drive_c/Neu/S2"},
        {"pfx", "D:\\S2", "other/S2"},
        {"pfx", "E:\\S2", std::nullopt}, // no link for the letter
        {"pfx", "F:\\S2", std::nullopt}, // a link that leads nowhere
        {"pfx", "\\\\server\\share\\S2", std::nullopt},
        {"pfx", "\\\\?\\C:\\Games\\S2", std::nullopt},
        {"pfx", "", std::nullopt},
        {"pfx", "S2", std::nullopt},
        {"pfx", "C:S2", std::nullopt},
        {"pfx", "\\Games\\S2", std::nullopt},
        {"pfx", "C:", std::nullopt},
        {"bare", "C:\\x", "bare/drive_c/x"}, // no dosdevices yet: C: is drive_c
        {"bare", "D:\\x", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto mapped = gamefinder::mapWindowsPath(path(c.prefix), c.windowsPath);
        EXPECT_EQ(mapped, c.expected ? std::optional(path(*c.expected)) : std::nullopt)
            << c.prefix << " " << c.windowsPath;
    }
}

TEST_F(GameFolderLookupTest, findWinePrefixes_everyPlaceInOrder_eachFolderOnce)
{
    const struct {
        std::string relative;
        std::string launcher;
    } places[] = {
        {"wp", "WINEPREFIX"},
        {"home/.wine", "Wine"},
        {"home/Games/a", "Lutris"},
        {"home/Games/b", "Lutris"},
        {"home/Games/Heroic/Prefixes/default/Game", "Heroic"},
        {"home/.local/share/bottles/bottles/S2", "Bottles"},
        {"home/.var/app/com.usebottles.bottles/data/bottles/bottles/S2", "Bottles (Flatpak)"},
        {"home/.PlayOnLinux/wineprefix/S2", "PlayOnLinux"},
        {"home/.steam/steam/steamapps/compatdata/2310/pfx", "Steam"},
    };
    // Written in reverse, so that the order cannot come from the file system.
    for (auto it = std::rbegin(places); it != std::rend(places); ++it)
        makePrefix(it->relative, std::nullopt);
    // Not prefixes: no system.reg; system.reg alone.
    fs::create_directories(path("home/Games/c/drive_c"));
    writeFile("home/Games/d/system.reg", systemReg("C:\\x"));
    // The same folder through a second place.
    fs::create_directory_symlink(path("home/Games/a"), path("home/Games/e"));
    m_winePrefix = path("wp") + "/";

    const auto found = gamefinder::findWinePrefixes(this->places());
    ASSERT_EQ(found.size(), std::size(places));
    for (std::size_t i = 0; i < found.size(); ++i) {
        EXPECT_EQ(found[i].folder, path(places[i].relative));
        EXPECT_EQ(found[i].launcher, places[i].launcher);
    }

    EXPECT_TRUE(gamefinder::findWinePrefixes({"", ""}).empty());
}

TEST_F(GameFolderLookupTest, storeFirst_thenFirstPrefixHoldingTheGame_elseFirstValue)
{
    m_winePrefix = makePrefix("wp", std::nullopt); // a prefix without the game's key
    makePrefix("home/.wine", "C:\\Spiele\\S2");     // its folder does not hold the game
    makePrefix("home/Games/s2", "C:\\Program Files (x86)\\BlueByte\\S2");
    makePrefix("home/Games/zz", "C:\\S2");
    placeGame("home/Games/s2/drive_c/Program Files (x86)/BlueByte/S2");
    placeGame("home/Games/zz/drive_c/S2");
    fs::create_directories(path("home/.wine/drive_c/Spiele/S2"));

    auto found = lookUp();
    EXPECT_EQ(found.source, GameFolderSource::WinePrefix);
    EXPECT_EQ(found.folder, path("home/Games/s2/drive_c/Program Files (x86)/BlueByte/S2"));
    EXPECT_EQ(found.rawValue, "C:\\Program Files (x86)\\BlueByte\\S2");
    EXPECT_EQ(found.prefix.folder, path("home/Games/s2"));
    EXPECT_EQ(found.prefix.launcher, "Lutris");
    EXPECT_TRUE(found.holdsGame);

    // No folder holds the game: the first value found, so that the install calls it stale.
    fs::remove(path("home/Games/s2/drive_c/Program Files (x86)/BlueByte/S2/S2.EXE"));
    fs::remove(path("home/Games/zz/drive_c/S2/S2.EXE"));
    found = lookUp();
    EXPECT_EQ(found.source, GameFolderSource::WinePrefix);
    EXPECT_EQ(found.folder, path("home/.wine/drive_c/Spiele/S2"));
    EXPECT_FALSE(found.holdsGame);

    // A value in our store wins, whatever the prefixes hold.
    {
        tavrolin::SettingsAccessor registry;
        registry.openKey(tavrolin::settings::GameRegistryKey, true);
        registry.writeString(tavrolin::settings::GameRegistryValue, "/spiele/s2");
    }
    found = lookUp();
    EXPECT_EQ(found.source, GameFolderSource::Store);
    EXPECT_EQ(found.folder, "/spiele/s2");
    EXPECT_FALSE(found.holdsGame);

    // Nothing anywhere.
    {
        tavrolin::SettingsAccessor registry;
        registry.deleteKey(tavrolin::settings::GameRegistryKey);
    }
    fs::remove_all(path("home"));
    found = lookUp();
    EXPECT_EQ(found.source, GameFolderSource::Nothing);
    EXPECT_EQ(found.folder, "");
}

TEST_F(GameFolderLookupTest, readsOnly_neitherPrefixNorStoreChanges)
{
    const std::string prefix = makePrefix("home/.wine", "C:\\S2");
    placeGame("home/.wine/drive_c/S2");
    const auto listing = [&] {
        std::string all;
        for (const auto& entry : fs::recursive_directory_iterator(prefix))
            all += entry.path().string() + " " +
                   std::to_string(fs::symlink_status(entry.path()).type() == fs::file_type::regular
                                      ? fs::last_write_time(entry.path()).time_since_epoch().count()
                                      : 0) +
                   "\n";
        return all;
    };
    const std::string before = listing();

    EXPECT_EQ(lookUp().source, GameFolderSource::WinePrefix);
    EXPECT_EQ(listing(), before);
    tavrolin::SettingsAccessor registry;
    EXPECT_FALSE(registry.keyExists(tavrolin::settings::GameRegistryKey));
}

TEST_F(GameFolderLookupTest, cache_answersUntilTheFileChanges)
{
    const std::string prefix = makePrefix("home/.wine", "C:\\S2");
    EXPECT_EQ(gamefinder::readGamePathOfPrefix(prefix), "C:\\S2");

    // Same size and time: the earlier answer, without reading.
    const std::string file = prefix + "/system.reg";
    struct stat before {};
    ASSERT_EQ(::stat(file.c_str(), &before), 0);
    writeFile("home/.wine/system.reg", systemReg("C:\\S3"));
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    EXPECT_EQ(gamefinder::readGamePathOfPrefix(prefix), "C:\\S2");

    // Another size: read anew. Replaced by a new file of the same size, as Wine saves it:
    // read anew, however close in time.
    writeFile("home/.wine/system.reg", systemReg("C:\\Neu"));
    EXPECT_EQ(gamefinder::readGamePathOfPrefix(prefix), "C:\\Neu");
    writeFile("home/.wine/reg1234.tmp", systemReg("C:\\Alt"));
    fs::rename(path("home/.wine/reg1234.tmp"), file);
    EXPECT_EQ(gamefinder::readGamePathOfPrefix(prefix), "C:\\Alt");
}

// When nothing is found, the player learns every place that was asked, with the home folder as
// "~", and the chooser opens where a game most likely is.
TEST_F(GameFolderLookupTest, nothingFound_namesThePlacesAskedAndWhereToLook)
{
    const struct {
        std::string winePrefix;
        std::vector<std::string> places; // in order
    } cases[] = {
        {"",
         {"~/.wine (Wine)", "~/Games/* (Lutris)", "~/Games/Heroic/Prefixes/default/* (Heroic)",
          "~/.local/share/bottles/bottles/* (Bottles)",
          "~/.var/app/com.usebottles.bottles/data/bottles/bottles/* (Bottles (Flatpak))",
          "~/.PlayOnLinux/wineprefix/* (PlayOnLinux)",
          "~/.steam/steam/steamapps/compatdata/*/pfx (Steam)"}},
        {"/opt/spiele/", {"/opt/spiele (WINEPREFIX)", "~/.wine (Wine)"}},
    };
    for (const auto& c : cases) {
        m_winePrefix = c.winePrefix;
        const std::string text =
            gamefinder::describeGameNotFound(places(), path("home") + "/.config/t/r.sqlite3");
        EXPECT_NE(text.find("(~/.config/t/r.sqlite3)"), std::string::npos) << text;
        std::size_t at = 0;
        for (const std::string& place : c.places) {
            const std::size_t found = text.find("    " + place + "\n", at);
            EXPECT_NE(found, std::string::npos) << place << " in order in\n" << text;
            at = found == std::string::npos ? at : found;
        }
        EXPECT_NE(text.find("S2-Verzeichnis festlegen..."), std::string::npos);
        EXPECT_NE(text.find("tavrolin-reg add"), std::string::npos);
        EXPECT_EQ(text.find("Handbuch"), std::string::npos);
    }

    const struct {
        std::string path;
        std::string home;
        std::string shown;
    } tilde[] = {
        {"/home/anna/.wine", "/home/anna", "~/.wine"},
        {"/home/anna", "/home/anna/", "~"},
        {"/home/anna2/.wine", "/home/anna", "/home/anna2/.wine"},
        {"/opt/s2", "/home/anna", "/opt/s2"},
        {"/opt/s2", "/", "/opt/s2"},
        {"/opt/s2", "", "/opt/s2"},
    };
    for (const auto& t : tilde)
        EXPECT_EQ(gamefinder::withHomeAsTilde(t.path, t.home), t.shown) << t.path << " " << t.home;

    // No prefix: the home folder. A prefix without drive_c (dosdevices alone) is passed over.
    m_winePrefix.clear();
    EXPECT_EQ(gamefinder::likelyGameSearchStart(places()), path("home"));
    fs::create_directories(path("home/.wine/dosdevices"));
    writeFile("home/.wine/system.reg", systemReg("C:\\S2"));
    makePrefix("home/Games/lutris", std::nullopt);
    EXPECT_EQ(gamefinder::likelyGameSearchStart(places()), path("home/Games/lutris/drive_c"));
    EXPECT_EQ(gamefinder::likelyGameSearchStart({"", ""}), "");
}

} // namespace
