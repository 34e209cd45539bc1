// Unpacking a campaign from downloaded archives: the formats, where the campaign is found and
// how it is named, what is reported missing, and every refusal, each leaving nothing behind.
#include "archive/CampaignFolder.h"
#include "archive/CampaignUnpacker.h"
#include "support/FileTraceMark.h"
#include "support/TempDirTest.h"
#include "archive/ArchiveWriter.h"
#include "support/MapFileWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace fs = std::filesystem;
using namespace tavrolin::archive;
using tavrolin::testing::ArchiveFormat;
using tavrolin::testing::ArchiveItem;
using tavrolin::testing::campaignItems;
using tavrolin::testing::fileItem;
using tavrolin::testing::linkBomb;
using tavrolin::testing::linkItem;
using tavrolin::testing::MapFileWriter;
using tavrolin::testing::writeArchive;
using Type = ArchiveItem::Type;

namespace {

// The four fields are the container format, the compression around it, the writer's options and
// the passphrase. Zip and 7z compress inside the container, so their second field stays empty; a
// tar needs gzip or the like around it.
const ArchiveFormat Zip{"zip", "", "", ""};
const ArchiveFormat SevenZip{"7zip", "", "", ""};
const ArchiveFormat TarGz{"pax", "gzip", "", ""};

// A file that cannot be opened gives an empty string, not an error. Binary mode keeps line ends as
// they are, so contents can be compared byte for byte.
std::string readAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Goes through std::u8string because a path made from a plain std::string is read in the system's
// narrow encoding, which need not be UTF-8.
std::string readAll(const std::string& utf8Path)
{
    return readAll(fs::path(std::u8string(utf8Path.begin(), utf8Path.end())));
}

// The path is UTF-8 text, also where the system's narrow names are another code page. Missing
// folders are made.
void writeBytes(const std::string& utf8Path, const std::string& bytes)
{
    const fs::path file(std::u8string(utf8Path.begin(), utf8Path.end()));
    fs::create_directories(file.parent_path());
    // The stream is a temporary, closed and flushed at the end of this statement, so the file is
    // complete when the caller hands its path on.
    std::ofstream(file, std::ios::binary) << bytes;
}

// An archive in tests/data/archive, as UTF-8 text.
std::string fixturePath(const std::string& name)
{
    const char* data = std::getenv("TAVROLIN_TEST_DATA");
    // Without the environment variable the folder is found from this source file:
    // tests/archive/CampaignUnpackerTest.cpp, up twice to tests, then tests/data.
    const fs::path folder =
        data ? fs::path(data) : fs::path(__FILE__).parent_path().parent_path() / "data";
    const std::u8string text =
        (folder / "archive" / fs::path(std::u8string(name.begin(), name.end()))).u8string();
    return std::string(text.begin(), text.end());
}

// A map of side × side nodes that is mostly sea, as maps of the game's largest size often are:
// a few round islands of meadow with trees, their land rising to the middle and lit by its
// slopes, in a flat and evenly lit sea.
MapFileWriter mostlySeaMap(int side, unsigned seed)
{
    MapFileWriter map(side, side);
    map.title = "Inselmeer " + std::to_string(seed);
    // The xorshift below would stay at zero for ever if it started there; the added 1 lets seed 0
    // start at 1. The same seed gives the same map on each run.
    std::uint64_t state = seed * 0x9E3779B97F4A7C15u + 1;
    // Gives a number from 0 to below - 1. The argument must be positive, so side has to be at
    // least 32 for side / 32 not to be zero.
    const auto next = [&state](int below) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return static_cast<int>(state % static_cast<std::uint64_t>(below));
    };
    // The sea is laid over the whole map first, because the islands then overwrite single nodes of
    // it.
    for (int block : {MapFileWriter::TerrainUp, MapFileWriter::TerrainDown})
        std::fill(map.blocks[block].begin(), map.blocks[block].end(), 0x05);
    std::fill(map.blocks[MapFileWriter::Heights].begin(), map.blocks[MapFileWriter::Heights].end(),
              0x0A);
    for (int island = 0; island < 6; ++island) {
        // For side 512 the radius is 16 to 31, for 1024 it is 32 to 63. The centre keeps at least
        // one radius from each edge, so the square walked below lies within the map and setNode
        // gets no node outside it.
        const int radius = side / 32 + next(side / 32);
        const int centreX = radius + next(side - 2 * radius);
        const int centreY = radius + next(side - 2 * radius);
        for (int y = centreY - radius; y < centreY + radius; ++y) {
            for (int x = centreX - radius; x < centreX + radius; ++x) {
                const int distance =
                    static_cast<int>(std::hypot(double(x - centreX), double(y - centreY)));
                // Cuts the square down to a disc, which makes the island round; the corners stay
                // sea.
                if (distance >= radius)
                    continue;
                // One step up for every two nodes towards the middle: with radius 31 the shore is
                // at 10 and the centre at 10 + 15 = 25.
                const int height = 0x0A + (radius - distance) / 2;
                map.setNode(MapFileWriter::Heights, x, y, static_cast<std::uint8_t>(height));
                map.setNode(MapFileWriter::TerrainUp, x, y, 0x08);
                map.setNode(MapFileWriter::TerrainDown, x, y, 0x08);
                // The western half of an island gets 0x48 and the eastern half 0x38, on either
                // side of the even 0x40, so the land packs less well than the sea around it.
                map.setNode(MapFileWriter::Shading, x, y,
                            static_cast<std::uint8_t>(0x40 + (x < centreX ? 8 : -8)));
                // About one island node in five gets an object, scattered by the generator and so
                // without a pattern that packs well.
                if (next(5) == 0)
                    map.setNode(MapFileWriter::Objects, x, y, 0xC4);
            }
        }
    }
    return map;
}

// Bytes that no compression shrinks, the same for the same seed.
std::string noise(size_t size, std::uint64_t seed)
{
    std::string bytes(size, '\0');
    // Same generator as in mostlySeaMap, with the same care for seed 0: the state must not be
    // zero, or each byte would be zero and pack to almost nothing.
    std::uint64_t state = seed * 0x9E3779B97F4A7C15u + 1;
    for (char& byte : bytes) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        // Takes bits 24 to 31 of the state; the cast drops everything above them.
        byte = static_cast<char>(state >> 24);
    }
    return bytes;
}

// Appends more after items, and the order of the entries in the archive follows. Tests rely on it:
// the extra entry normally comes after a whole campaign, and the film test swaps the arguments to
// put its film in front.
std::vector<ArchiveItem> with(std::vector<ArchiveItem> items, const std::vector<ArchiveItem>& more)
{
    items.insert(items.end(), more.begin(), more.end());
    return items;
}

// Gives each test paths in its own temporary directory, a way to write an archive there and two
// ways to look at what the unpacker left. The campaigns folder is only named here, not made, so
// that its existence after a refusal shows that something was left behind.
class CampaignUnpackerTest : public tavrolin::testing::TempDirTest {
protected:
    std::string campaigns() const { return path("Katalog/Kampagnen"); }

    // Writes the archive and returns its full path, so that a call can stand directly as the
    // argument of unpackCampaign or expectRefused. Inside the tests this member hides libarchive's
    // type of the same name.
    std::string archive(const std::string& name, const ArchiveFormat& format,
                        const std::vector<ArchiveItem>& items) const
    {
        const std::string file = path(name);
        writeArchive(file, format, items);
        return file;
    }

    // Everything below the campaigns folder, as paths relative to it.
    std::vector<std::string> leftovers() const
    {
        std::vector<std::string> found;
        std::error_code ignored;
        // A campaigns folder that does not exist counts as holding nothing. Callers that need to
        // tell a missing folder from an empty one ask fs::exists themselves.
        if (!fs::exists(campaigns()))
            return found;
        for (const auto& item : fs::recursive_directory_iterator(campaigns(), ignored))
            found.push_back(fs::relative(item.path(), campaigns()).string());
        return found;
    }

    // Unpacks and expects the refusal; afterwards the campaigns folder must not exist.
    void expectRefused(const std::string& archivePath, Refusal expected,
                       const UnpackLimits& limits = {})
    {
        // Only ArchiveRefused is caught: any other exception leaves the helper and fails the test,
        // so a crash of another kind cannot pass for a refusal.
        try {
            unpackCampaign(archivePath, campaigns(), {}, limits);
            ADD_FAILURE() << "not refused: " << archivePath;
        } catch (const ArchiveRefused& refused) {
            EXPECT_EQ(refused.reason(), expected) << refused.what();
            EXPECT_FALSE(std::string(refused.what()).empty());
        }
        // The folder itself must be gone, not merely empty. A test that uses this helper must
        // therefore not have made the folder or left a campaign in it;
        // existingCampaignsFolder_keepsOnlyWhatItHad checks by hand for that reason.
        EXPECT_FALSE(fs::exists(campaigns())) << archivePath;
    }
};

TEST_F(CampaignUnpackerTest, goodArchives_unpackTheWholeCampaign)
{
    // The same campaign goes through each container and compression, with different tar dialects,
    // so that a format which loses a folder, a name or a content shows up under its ending.
    const std::vector<std::pair<std::string, ArchiveFormat>> formats{
        {"zip", Zip},
        {"7z", SevenZip},
        {"tar.gz", TarGz},
        {"tar.bz2", {"ustar", "bzip2", "", ""}},
        {"tar.xz", {"pax", "xz", "", ""}},
        {"tar.zst", {"gnutar", "zstd", "", ""}},
    };
    for (const auto& [ending, format] : formats) {
        SCOPED_TRACE(ending);
        const std::string file =
            archive("Inselwelt." + ending, format,
                    with(campaignItems("Inselwelt/"), {tavrolin::testing::folderItem("Inselwelt/Leer")}));
        const UnpackedCampaign campaign = unpackCampaign(file, campaigns());
        EXPECT_EQ(campaign.missingFiles.size(), 0u);
        EXPECT_TRUE(tavrolin::install::isCampaignDirectory(campaign.folder));
        const fs::path folder = campaign.folder;
        // The campaign lies directly in the campaigns folder, without the archive's own folders
        // above it.
        EXPECT_EQ(folder.parent_path(), fs::path(campaigns()));
        EXPECT_EQ(readAll(folder / "Maps/Miss205.wld"), "content of Maps/Miss205.wld");
        EXPECT_EQ(readAll(folder / "Liesmich.txt"), "Viel Spaß!");
        EXPECT_TRUE(fs::is_directory(folder / "Leer"));
        // Written with execute bits in the archive, unpacked without them.
        const auto perms = fs::status(folder / "Txt/Ongame.ger").permissions();
        EXPECT_EQ(perms & (fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec),
                  fs::perms::none);
        // With the campaign removed, anything still listed would be a working file or folder the
        // unpacker forgot. It also clears the way for the next format, whose campaign has the same
        // name.
        fs::remove_all(folder);
        EXPECT_EQ(leftovers(), std::vector<std::string>{});
    }
}

TEST_F(CampaignUnpackerTest, nestedRoot_unpacksOnlyItsSubtreeUnderItsName)
{
    // Two folders at the same depth qualify, as "Andere" has both Maps and Missions. "Die Inseln"
    // wins because it comes first in the archive, although "Andere" would come first by alphabet.
    // The guide beside them belongs to neither and must not be unpacked.
    const std::string file = archive(
        "download.zip", Zip,
        with(campaignItems("Paket/Kampagnen/Die Inseln/"),
             {fileItem("Paket/Anleitung.txt", "nicht dabei"),
              fileItem("Paket/Kampagnen/Andere/Maps/x.wld", "tiefer gleich tief, aber später"),
              fileItem("Paket/Kampagnen/Andere/Missions/x.rtx", "")}));
    const UnpackedCampaign campaign = unpackCampaign(file, campaigns());
    EXPECT_EQ(campaign.name, "Die Inseln");
    EXPECT_EQ(fs::path(campaign.folder), fs::path(campaigns() + "/Die Inseln"));
    EXPECT_TRUE(campaign.missingFiles.empty());
    // The campaign's folder, Maps, Missions, Txt, the 31 files and the readme, nothing else.
    EXPECT_EQ(leftovers().size(), 1u + 3u + 31u + 1u);
}

TEST_F(CampaignUnpackerTest, upperCaseFolders_countAsTheCampaignAndItsFiles)
{
    // An empty prefix puts Maps and Missions at the top of the archive, and true asks for names in
    // capitals. The ending is in capitals too and still has to be dropped from the name.
    const std::string file = archive("GROSS.ZIP", Zip, campaignItems("", true));
    const UnpackedCampaign campaign = unpackCampaign(file, campaigns());
    // The archive itself is the root: the campaign is named after the file.
    EXPECT_EQ(campaign.name, "GROSS");
    // The files keep the archive's spelling on disk; only the comparison with the expected names
    // ignores case.
    EXPECT_TRUE(fs::exists(campaign.folder + "/MAPS/MISS200.WLD"));
    EXPECT_TRUE(campaign.missingFiles.empty());
}

TEST_F(CampaignUnpackerTest, dosCodePageName_comesOutAsUmlaut)
{
    // The option makes the writer store names in CP437 instead of UTF-8, as old DOS packers did.
    const std::string file = archive("dos.zip", {"zip", "", "hdrcharset=CP437", ""},
                                     campaignItems("Kampagne ä/"));
    // The header holds the CP437 byte of "ä" and no UTF-8 mark.
    const std::string bytes = readAll(file);
    // The checks on the bytes secure the test's premise. Had the writer stored UTF-8 after all,
    // the right name would come out without any conversion and the test would prove nothing.
    ASSERT_EQ(bytes.substr(0, 4), std::string("PK\x03\x04", 4));
    // The flags are two bytes, low byte first, at offset 6 of the local header. Bit 11 is
    // therefore bit 3 of byte 7, which is 0x08.
    EXPECT_EQ(static_cast<unsigned char>(bytes[7]) & 0x08, 0); // bit 11 of the flags
    EXPECT_NE(bytes.find("Kampagne \x84/"), std::string::npos);

    const UnpackedCampaign campaign = unpackCampaign(file, campaigns());
    EXPECT_EQ(campaign.name, "Kampagne ä");
    EXPECT_TRUE(fs::is_directory(fs::u8path(campaigns() + "/Kampagne ä/Maps")));
}

// Archives written by the packers players use on Linux (tests/data/archive/make.sh): zip -9
// stores UTF-8 names without the UTF-8 mark, 7z stores UTF-16. The campaign comes out under its
// own name, a letter that the catalogue cannot hold as '_'; nothing is called damaged.
TEST_F(CampaignUnpackerTest, archivesFromLinuxPackers_keepTheirNames)
{
    // In the second name "Ł" and "ź" each become one '_' while "ó" stays: the replacement goes by
    // character, not by byte, or the two-byte letters would leave two marks each.
    const struct {
        const char* fixture;
        const char* campaign;
    } cases[] = {
        {"Küsten Reich.zip", "Küsten Reich"},
        {"Łódź Kampagne.7z", "_ód_ Kampagne"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        const std::string copy = path(c.fixture);
        writeBytes(copy, readAll(fixturePath(c.fixture)));
        // A fixture that was not found reads as an empty string and is copied as an empty file.
        // Stopping here names that cause, where the unpacker would only report a bad archive.
        ASSERT_GT(readAll(copy).size(), 100u);
        const UnpackedCampaign campaign = unpackCampaign(copy, campaigns());
        EXPECT_EQ(campaign.name, c.campaign);
        EXPECT_TRUE(campaign.missingFiles.empty());
        const std::string folder = campaigns() + "/" + c.campaign;
        EXPECT_EQ(readAll(folder + "/Maps/Miss203.wld"), "Karte 3\n");
        EXPECT_EQ(readAll(folder + "/Liesmich.txt"), "Viel Spaß!\n");
    }
}

// A catalogue folder deep enough that the unpacked files lie beyond 300 characters: Windows
// takes such paths only in the extended form, which the unpacker writes for them; the Windows
// suite checks in Wine's file trace what it hands to the system between the marks
// (tests/windows/long_path_trace.sh).
TEST_F(CampaignUnpackerTest, campaignsFolderBeyondMaxPath_unpacksWhole)
{
    // Builds its own target instead of campaigns(). None of the levels exists beforehand, so the
    // unpacker has to make the whole chain of folders.
    std::string deep = path("Katalog");
    for (const char* level : {"Ein sehr langer Ordnername für die Kampagnen dieses Rechners",
                              "Noch ein langer Ordnername mit Umlauten äöü und Leerzeichen",
                              "Und ein dritter langer Ordnername, der die Grenze überschreitet",
                              "Der vierte Ordner bringt jeden Pfad weit über dreihundert",
                              "Kampagnen"})
        deep += std::string("/") + level;
    const std::string file = archive("Inselwelt.zip", Zip, campaignItems("Inselwelt/"));
    // The archive is written before the first mark and the result read after the second, so that
    // only the unpacker's own file accesses lie between them.
    tavrolin::testing::markFileTrace("begin");
    const UnpackedCampaign campaign = unpackCampaign(file, deep);
    tavrolin::testing::markFileTrace("end");
    EXPECT_EQ(campaign.name, "Inselwelt");
    EXPECT_TRUE(campaign.missingFiles.empty());
    const std::string map = deep + "/Inselwelt/Maps/Miss209.wld";
    // Secures the premise: were the folder names shortened, the test would still pass without
    // reaching the length it is about.
    EXPECT_GT(map.size(), 300u);
    EXPECT_EQ(readAll(map), "content of Maps/Miss209.wld");
}

TEST_F(CampaignUnpackerTest, selfExtractingProgram_unpacksTheZipItCarries)
{
    const std::string zip = archive("inner.zip", Zip, campaignItems("Wüste/"));
    // The stub is 2 + 4094 = 4096 bytes long, so the zip starts at that offset. The positions in
    // its directory still count from the zip's own start, and the reader has to allow for the
    // shift.
    std::string stub = "MZ";
    stub += std::string(4094, '\x90');
    writeBytes(path("Setup Wüste.exe"), stub + readAll(zip));
    const UnpackedCampaign campaign = unpackCampaign(path("Setup Wüste.exe"), campaigns());
    // The name comes from the folder in the zip; taken from the file it would be "Setup Wüste".
    EXPECT_EQ(campaign.name, "Wüste");
    EXPECT_TRUE(campaign.missingFiles.empty());
}

TEST_F(CampaignUnpackerTest, sameCampaignAgain_getsNumberedNames)
{
    // With the campaign at the top of the archive, the name comes from the file and is the same on
    // each call. An existing folder is neither overwritten nor merged into: the next free number
    // is appended, starting at 2.
    const std::string file = archive("Inselwelt.7z", SevenZip, campaignItems(""));
    EXPECT_EQ(unpackCampaign(file, campaigns()).name, "Inselwelt");
    EXPECT_EQ(unpackCampaign(file, campaigns()).name, "Inselwelt (2)");
    EXPECT_EQ(unpackCampaign(file, campaigns()).name, "Inselwelt (3)");
}

TEST_F(CampaignUnpackerTest, unsafeRootName_becomesASafeFolderName)
{
    // The colon here follows a whole word, so it is a character to replace and not a drive letter.
    // "C:\boese.txt" and "c:boese.txt" in unsafeEntries_refuseTheWholeArchive are refused instead.
    const std::string file = archive("x.zip", Zip, campaignItems("Krieg: Teil 2?/"));
    EXPECT_EQ(unpackCampaign(file, campaigns()).name, "Krieg_ Teil 2_");
}

TEST_F(CampaignUnpackerTest, missingFiles_areReportedAndTheCampaignStillUnpacked)
{
    std::vector<ArchiveItem> items;
    // Leaves out one file of each kind: a map, a mission script and the shared text.
    for (const ArchiveItem& item : campaignItems("Teil/")) {
        if (item.path != "Teil/Maps/Miss203.wld" && item.path != "Teil/Missions/Mis_0007.rtx" &&
            item.path != "Teil/Txt/Ongame.ger")
            items.push_back(item);
    }
    const UnpackedCampaign campaign =
        unpackCampaign(archive("teil.zip", Zip, items), campaigns());
    EXPECT_EQ(campaign.missingFiles.size(), 3u);
    // Miss203.wld belongs to mission 3 and Mis_0007.rtx to mission 7. The shared text belongs to
    // no single mission, so it adds no number here and is asked for separately.
    EXPECT_EQ(incompleteMissions(campaign.missingFiles), (std::vector<int>{3, 7}));
    EXPECT_TRUE(lacksSharedText(campaign.missingFiles));
    EXPECT_TRUE(fs::is_directory(campaign.folder));
}

TEST_F(CampaignUnpackerTest, linksInsideTheCampaign_becomeCopies)
{
    // A symlink's target counts from the link's own folder: "../Txt/Ongame.ger" in Camp/Txt is
    // Camp/Txt/Ongame.ger. A hard link's target counts from the top of the archive. "Camp/Alles"
    // points at the folder that holds it, so a copy would have to contain itself.
    const std::string file = archive(
        "links.tar.gz", TarGz,
        with(campaignItems("Camp/"),
             {linkItem(Type::Symlink, "Camp/Txt/Kopie.ger", "../Txt/Ongame.ger"),
              linkItem(Type::Hardlink, "Camp/Maps/Zweite.wld", "Camp/Maps/Miss200.wld"),
              linkItem(Type::Symlink, "Camp/Alles", "."),
              linkItem(Type::Symlink, "Camp/Karten", "Maps")}));
    const UnpackedCampaign campaign = unpackCampaign(file, campaigns());
    const fs::path folder = campaign.folder;
    // Contents alone would not show the difference, because reading through a link that was left
    // in place gives the same bytes.
    EXPECT_FALSE(fs::is_symlink(folder / "Txt/Kopie.ger"));
    EXPECT_EQ(readAll(folder / "Txt/Kopie.ger"), "content of Txt/Ongame.ger");
    EXPECT_EQ(readAll(folder / "Maps/Zweite.wld"), "content of Maps/Miss200.wld");
    EXPECT_FALSE(fs::is_symlink(folder / "Karten"));
    EXPECT_EQ(readAll(folder / "Karten/Miss209.wld"), "content of Maps/Miss209.wld");
    // The link to its own folder is left out without refusing the archive. symlink_status looks at
    // the entry itself, so a link left behind would count as existing even if its target did not.
    EXPECT_FALSE(fs::exists(fs::symlink_status(folder / "Alles")));
}

TEST_F(CampaignUnpackerTest, unsafeEntries_refuseTheWholeArchive)
{
    // One entry, or an encrypting format, added to a campaign that is otherwise whole, and the
    // reason the refusal must give.
    struct Case {
        std::string name;
        ArchiveFormat format;
        std::vector<ArchiveItem> extra;
        Refusal reason;
    };
    // In "symlink-chain", Camp/Txt/a/b leads to Camp. Read as text, Txt/a/b/.. is Camp/Txt/a and
    // harmless; followed through b it is the parent of Camp. Targets must therefore be resolved
    // link by link. "symlink-beside" and "hardlink-beside" show that entries next to the campaign
    // count as well, and that a link may not fetch a file from there. Backslashes separate folders
    // just as slashes do.
    const std::vector<Case> cases{
        {"absolute", TarGz, {fileItem("/tmp/tavrolin-absolute", "x")}, Refusal::AbsolutePath},
        {"absolute-zip", Zip, {fileItem("/tmp/tavrolin-absolute", "x")}, Refusal::AbsolutePath},
        {"backslash-absolute", Zip, {fileItem("\\Windows\\x.dll", "x")}, Refusal::AbsolutePath},
        {"dotdot", Zip, {fileItem("Camp/../../boese.txt", "x")}, Refusal::ParentComponent},
        {"dotdot-backslash", Zip, {fileItem("Camp\\..\\..\\boese.txt", "x")},
         Refusal::ParentComponent},
        {"drive", Zip, {fileItem("C:\\boese.txt", "x")}, Refusal::DriveLetter},
        {"drive-relative", Zip, {fileItem("c:boese.txt", "x")}, Refusal::DriveLetter},
        {"symlink-up", TarGz, {linkItem(Type::Symlink, "Camp/Txt/up", "../../..")},
         Refusal::LinkOutside},
        {"symlink-absolute", TarGz, {linkItem(Type::Symlink, "Camp/Maps/pw", "/etc/passwd")},
         Refusal::LinkOutside},
        {"symlink-zip", Zip, {linkItem(Type::Symlink, "Camp/Maps/pw", "../../etc/passwd")},
         Refusal::LinkOutside},
        // Each link stays inside on its own; followed through the first, the second leaves.
        {"symlink-chain",
         TarGz,
         {linkItem(Type::Symlink, "Camp/Txt/a/b", "../.."), linkItem(Type::Symlink, "Camp/x", "Txt/a/b/..")},
         Refusal::LinkOutside},
        {"symlink-beside", TarGz, {linkItem(Type::Symlink, "Other", "../..")}, Refusal::LinkOutside},
        {"hardlink-beside", TarGz,
         {fileItem("Other/geheim.txt", "x"), linkItem(Type::Hardlink, "Camp/Maps/h", "Other/geheim.txt")},
         Refusal::LinkOutside},
        {"hardlink-absolute", TarGz, {linkItem(Type::Hardlink, "Camp/Maps/h", "/etc/passwd")},
         Refusal::LinkOutside},
        {"fifo", TarGz, {linkItem(Type::Fifo, "Camp/Txt/fifo", "")}, Refusal::SpecialFile},
        {"device", TarGz, {linkItem(Type::CharDevice, "Camp/Txt/tty", "")}, Refusal::SpecialFile},
        {"encrypted", {"zip", "", "encryption=zipcrypt", "geheim"}, {}, Refusal::Encrypted},
        {"encrypted-aes", {"zip", "", "encryption=aes256", "geheim"}, {}, Refusal::Encrypted},
    };
    for (const Case& test : cases) {
        // The case names double as file names and have no ending, so the format has to be
        // recognised from the content.
        SCOPED_TRACE(test.name);
        expectRefused(archive(test.name, test.format, with(campaignItems("Camp/"), test.extra)),
                      test.reason);
    }
}

TEST_F(CampaignUnpackerTest, damagedArchives_areRefusedAsCorrupt)
{
    const std::vector<std::pair<std::string, ArchiveFormat>> formats{
        {"zip", Zip}, {"7z", SevenZip}, {"tar.gz", TarGz}};
    std::string large;
    // Numbers such as 0, 7919 and 5831 (15838 - 10007) follow each other without an obvious
    // pattern. The file keeps some size when packed, which gives the damage below a long stretch
    // of data to fall into.
    for (int i = 0; large.size() < 200000; ++i)
        large += std::to_string(i * 7919 % 10007) + ",";
    for (const auto& [ending, format] : formats) {
        SCOPED_TRACE(ending);
        const std::string good =
            archive("gut." + ending, format, with(campaignItems("C/"), {fileItem("C/gross.txt", large)}));
        const std::string bytes = readAll(good);

        // Cutting the end off takes away the directory that zip and 7z keep there, and stops the
        // gzip stream in the middle.
        writeBytes(path("halb." + ending), bytes.substr(0, bytes.size() / 2));
        expectRefused(path("halb." + ending), Refusal::Corrupt);

        // Inverts 64 bytes a third of the way in and leaves length, start and end as they were.
        // The archive still looks whole from outside, so the damage shows only when its data is
        // read.
        std::string damaged = bytes;
        for (size_t at = damaged.size() / 3; at < damaged.size() / 3 + 64; ++at)
            damaged[at] = static_cast<char>(~damaged[at]);
        writeBytes(path("kaputt." + ending), damaged);
        expectRefused(path("kaputt." + ending), Refusal::Corrupt);
    }
}

TEST_F(CampaignUnpackerTest, bombs_areRefusedByTheirLimits)
{
    // One entry of 30 MB zeros packs to some 30 KB: beyond the 16 MB that any entry may reach,
    // it grows a thousandfold. Refused from the size it declares, before anything is written.
    expectRefused(archive("bombe.zip", Zip,
                          with(campaignItems("C/"),
                               {fileItem("C/Maps/null.wld", std::string(30 << 20, '\0'))})),
                  Refusal::Inflation);

    // The whole archive's growth, with floors a tenth of the usual: 7z tells no entry's packed
    // size, and entries that each stay below their floor still add up.
    UnpackLimits lowFloors;
    // The entries below have 3 MB each, under this 4 MB, so none is refused for itself. Six of
    // them make 18 MB, which passes the 16 MB for the archive as a whole.
    lowFloors.inflationFloorBytes = 4 << 20;
    lowFloors.archiveInflationFloorBytes = 16 << 20;
    for (const auto& [name, format] : std::vector<std::pair<std::string, ArchiveFormat>>{
             {"bombe.7z", SevenZip}, {"viele-kleine.zip", Zip}}) {
        SCOPED_TRACE(name);
        std::vector<ArchiveItem> items = campaignItems("C/");
        for (int i = 0; i < 6; ++i)
            items.push_back(fileItem("C/null" + std::to_string(i), std::string(3 << 20, '\0')));
        expectRefused(archive(name, format, items), Refusal::Inflation, lowFloors);
    }

    std::vector<ArchiveItem> many = campaignItems("C/");
    // Ends at 50001 entries, the campaign's own included. The added files are empty, so no limit
    // on bytes can refuse the archive before the count does.
    for (int i = 0; many.size() <= 50000; ++i)
        many.push_back(fileItem("C/viele/" + std::to_string(i), ""));
    expectRefused(archive("viele.tar.gz", TarGz, many), Refusal::TooManyEntries);

    // A tar header that announces 2 GB, written by hand: the size is refused before any data.
    std::string header(512, '\0');
    // Replaces as many bytes as the field has, so the header keeps its 512 bytes and the later
    // offsets stay right.
    const auto put = [&header](size_t offset, std::string_view field) {
        header.replace(offset, field.size(), field);
    };
    put(0, "C/Maps/riesig.wld");
    put(100, "0000644");
    put(108, "0000000");
    put(116, "0000000");
    // Sizes in a tar header are octal: a 2 and ten zeros is 2 × 8^10 = 2^31 bytes, which is 2 GB.
    put(124, "20000000000");
    put(136, "00000000000");
    put(156, "0");
    // The literal is in two parts because "\000" would be read as a single escape. The length is
    // given because the text holds a zero byte, at which a string_view made from the bare literal
    // would end.
    put(257, std::string_view("ustar\0" "00", 8));
    // The checksum is defined over the header with its own field filled with eight spaces, so
    // these have to be in place before the sum is taken, and every other field as well.
    put(148, "        ");
    unsigned sum = 0;
    for (const char c : header)
        sum += static_cast<unsigned char>(c);
    char checksum[8];
    // Six octal digits are enough, since 512 × 255 = 130560 is 377000 in octal. With the closing
    // zero byte that makes seven bytes; the eighth of the field stays the space put there before.
    std::snprintf(checksum, sizeof checksum, "%06o", sum);
    put(148, std::string_view(checksum, 7));
    // Only 4096 bytes follow the header instead of 2 GB. If the reader went for the data first, it
    // would find the file cut short and give another reason than TooLarge.
    writeBytes(path("riesig.tar"), header + std::string(4096, 'x'));
    expectRefused(path("riesig.tar"), Refusal::TooLarge);

    UnpackLimits small;
    // Each of the two files has 600000 bytes and fits into 1048576; together they do not. The
    // limit holds for the sum, not for a single entry.
    small.maxUnpackedBytes = 1 << 20;
    expectRefused(archive("mehr.7z", SevenZip,
                          with(campaignItems("C/"), {fileItem("C/a", std::string(600000, 'a')),
                                                     fileItem("C/b", std::string(600000, 'b'))})),
                  Refusal::TooLarge, small);
}

TEST_F(CampaignUnpackerTest, filesThatAreNoCampaignArchive_areRefusedWithTheirReason)
{
    // A Maps folder alone does not make a campaign; Missions has to be beside it.
    expectRefused(archive("nur-text.zip", Zip, {fileItem("Liesmich.txt", "keine Kampagne"),
                                               fileItem("Maps/x.wld", "ohne Missions")}),
                  Refusal::NoCampaign);
    writeBytes(path("brief.txt"), "Hallo, das ist kein Archiv.");
    expectRefused(path("brief.txt"), Refusal::NotAnArchive);
    // Starts like the self-extracting program above, but carries an installer's text where that
    // one carries a zip. The player gets a reason of its own for this instead of NotAnArchive.
    writeBytes(path("setup.exe"), "MZ" + std::string(10000, '\x90') + "Inno Setup");
    expectRefused(path("setup.exe"), Refusal::Installer);
    // This file was never written, so opening it fails before its format can matter.
    expectRefused(path("gibt-es-nicht.zip"), Refusal::Unreadable);
}

TEST_F(CampaignUnpackerTest, existingCampaignsFolder_keepsOnlyWhatItHad)
{
    // The folder exists before the call, so a refusal must clear away the unpacker's own work and
    // leave both the folder and what was in it.
    fs::create_directories(fs::path(campaigns()) / "Alt");
    try {
        unpackCampaign(archive("b.zip", Zip, with(campaignItems("C/"), {fileItem("../x", "")})),
                       campaigns());
        ADD_FAILURE() << "not refused";
    } catch (const ArchiveRefused&) {
    }
    EXPECT_EQ(leftovers(), std::vector<std::string>{"Alt"});
}

TEST_F(CampaignUnpackerTest, progress_reportsBothPhasesAndCancelLeavesNothing)
{
    std::string large;
    // The unsigned product wraps at 2^32, which is intended: it scatters the digits, so that the
    // file stays large enough when packed for several reports in each phase.
    for (unsigned i = 0; large.size() < (3u << 20); ++i)
        large += std::to_string(i * 2654435761u);
    const std::string file = archive("gross.zip", Zip,
                                     with(campaignItems("C/"), {fileItem("C/Maps/gross.wld", large)}));
    std::vector<UnpackProgress> seen;
    const auto record = [&](const UnpackProgress& progress) {
        seen.push_back(progress);
        return true;
    };
    unpackCampaign(file, campaigns(), record);
    ASSERT_FALSE(seen.empty());
    // The check of the whole archive comes before the first byte is unpacked, and the last report
    // says that the work is complete.
    EXPECT_EQ(seen.front().phase, UnpackProgress::Phase::Checking);
    EXPECT_EQ(seen.back().phase, UnpackProgress::Phase::Unpacking);
    EXPECT_EQ(seen.back().done, seen.back().total);
    EXPECT_GE(seen.back().total, std::uint64_t(3 << 20));
    // The cancelled runs below expect no campaigns folder at all, so the one from the full run has
    // to go first.
    fs::remove_all(campaigns());

    for (const auto phase : {UnpackProgress::Phase::Checking, UnpackProgress::Phase::Unpacking}) {
        int calls = 0;
        const auto cancelLater = [&](const UnpackProgress& progress) {
            // Reports of the other phase pass without being counted, because || stops at the first
            // true. In the phase under test the first two calls return true and the third returns
            // false, so each phase must report at least three times.
            return progress.phase != phase || ++calls < 3;
        };
        EXPECT_THROW(unpackCampaign(file, campaigns(), cancelLater), UnpackCancelled);
        EXPECT_FALSE(fs::exists(campaigns()));
    }
}

// Where passing over an entry unpacks it (here a tar compressed as a whole), progress comes
// while it is passed over, and a cancel stops inside it: in the check, which reports at least
// every megabyte of the archive it reads, and while unpacking, which passes over a film of 24 MB
// beside the campaign before it writes anything.
TEST_F(CampaignUnpackerTest, largeEntry_progressAndCancelComeInsideIt)
{
    const ArchiveFormat tarZstd{"pax", "zstd", "", ""};
    // The arguments of with are swapped so that the film comes before the campaign. Noise does not
    // shrink, so the archive itself is also about 24 MB and the check has that much to read.
    const std::string file =
        archive("mit-film.tar.zst", tarZstd,
                with({fileItem("Extras/Film.avi", noise(24 << 20, 5))}, campaignItems("Camp/")));
    std::vector<UnpackProgress> seen;
    unpackCampaign(file, campaigns(), [&](const UnpackProgress& progress) {
        seen.push_back(progress);
        return true;
    });
    fs::remove_all(campaigns());
    std::uint64_t largestStep = 0;
    int passingOver = 0;
    for (size_t at = 1; at < seen.size(); ++at) {
        // Compares neighbouring reports of the check. The test for a larger value also keeps the
        // unsigned subtraction from wrapping where a report does not advance.
        if (seen[at].phase == UnpackProgress::Phase::Checking && seen[at].done > seen[at - 1].done)
            largestStep = std::max(largestStep, seen[at].done - seen[at - 1].done);
        // Unpacking reports with nothing done yet come while the film is passed over, as its bytes
        // are not part of the campaign.
        if (seen[at].phase == UnpackProgress::Phase::Unpacking && seen[at].done == 0)
            ++passingOver;
    }
    EXPECT_LE(largestStep, 1u << 20);
    // 24 MB passed over with at least 20 reports is roughly one for each megabyte.
    EXPECT_GE(passingOver, 20);

    // "Abbrechen" while the film is passed over: nothing of the campaign is written.
    int unpackingReports = 0;
    // Cancels at the tenth unpacking report. At least 20 come before any byte is written, as
    // counted above, so the cancel falls inside the film.
    EXPECT_THROW(unpackCampaign(file, campaigns(),
                                [&](const UnpackProgress& progress) {
                                    return progress.phase != UnpackProgress::Phase::Unpacking ||
                                           ++unpackingReports < 10;
                                }),
                 UnpackCancelled);
    // Exactly ten: after the callback has returned false it is not asked again.
    EXPECT_EQ(unpackingReports, 10);
    EXPECT_FALSE(fs::exists(campaigns()));
}

TEST_F(CampaignUnpackerTest, linkBomb_everyCopyCountsAgainstTheLimits)
{
    struct Case {
        std::string name;
        std::vector<ArchiveItem> bottom;
        UnpackLimits limits;
        Refusal reason;
    };
    // Each case lowers one limit and leaves the others as they are, so the reason shows which
    // count was passed. With 64 KB per copy, 4 MB is full after 64 copies.
    UnpackLimits fewEntries;
    fewEntries.maxEntries = 1000;
    UnpackLimits fewBytes;
    fewBytes.maxUnpackedBytes = 4 << 20;
    const std::vector<Case> cases{
        // No byte at all: only the folders made for the links add up.
        {"folders", {tavrolin::testing::folderItem("leer/")}, fewEntries, Refusal::TooManyEntries},
        {"bytes", {fileItem("karte.wld", std::string(64 << 10, 'k'))}, fewBytes, Refusal::TooLarge},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const std::string file =
            archive("bombe-" + test.name + ".tar.gz", TarGz, linkBomb(14, test.bottom));
        // The archive is tiny, so the growth cannot come from what it stores, only from the copies
        // made for its links.
        EXPECT_LT(fs::file_size(file), 16u << 10);
        expectRefused(file, test.reason, test.limits);
    }
}

TEST_F(CampaignUnpackerTest, linkBomb_cancelStopsTheCopying)
{
    const std::string file =
        archive("bombe.tar.gz", TarGz, linkBomb(14, {tavrolin::testing::folderItem("leer/")}));
    // "Abbrechen" once every byte of the archive is written: only the link copies are left.
    bool archiveWritten = false;
    int callsAfter = 0;
    const auto cancelDuringCopies = [&](const UnpackProgress& progress) {
        if (archiveWritten) {
            ++callsAfter;
            return false;
        }
        // The report that completes the archive's bytes is still answered with true; the next one
        // is refused. The check for a total above zero keeps a report of 0 out of 0 from counting
        // as complete.
        archiveWritten = progress.phase == UnpackProgress::Phase::Unpacking && progress.total > 0 &&
                         progress.done == progress.total;
        return true;
    };
    EXPECT_THROW(unpackCampaign(file, campaigns(), cancelDuringCopies), UnpackCancelled);
    // One call shows two things: the copying of links does report progress, and it stops at the
    // first refusal instead of asking again.
    EXPECT_EQ(callsAfter, 1);
    EXPECT_FALSE(fs::exists(campaigns()));
}

TEST_F(CampaignUnpackerTest, ordinary7zFromThe7zProgram_unpacksLargeFiles)
{
    if (std::system("command -v 7z >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "The program 7z (Debian package p7zip-full) is missing; "
                        "scripts/install-deps.sh installs it.";
    // Maps of several MB that do not compress, as in campaigns with pictures or music.
    std::vector<ArchiveItem> items = campaignItems("Camp/");
    // Changes the items in place before they are written to disk, so that the same list serves as
    // the expected content after unpacking.
    for (ArchiveItem& item : items) {
        if (item.path == "Camp/Maps/Miss200.wld" || item.path == "Camp/Maps/Miss205.wld")
            item.content = noise(5 << 20, item.path.size() + item.path.back());
    }
    items.push_back(fileItem("Camp/Musik.ogg", noise(3 << 20, 7)));
    for (const ArchiveItem& item : items) {
        fs::create_directories(fs::path(path("quelle/" + item.path)).parent_path());
        writeBytes(path("quelle/" + item.path), item.content);
    }
    // A solid archive packs many files into one stream, where reaching one means unpacking those
    // before it; with "off" each file is packed alone. Both layouts must give the same campaign.
    for (const char* solid : {"on", "off"}) {
        SCOPED_TRACE(std::string("solid ") + solid);
        const std::string file = path(std::string("camp-solid-") + solid + ".7z");
        // Changes into the source folder first, so that the names in the archive begin with "Camp"
        // and not with the temporary directory.
        const std::string command = "cd '" + path("quelle") + "' && 7z a -t7z -bd -ms=" + solid +
                                    " '" + file + "' Camp >/dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        const UnpackedCampaign campaign = unpackCampaign(file, campaigns());
        EXPECT_TRUE(campaign.missingFiles.empty());
        // substr(4) drops "Camp" and keeps the slash after it: "Camp/Musik.ogg" becomes
        // "/Musik.ogg" below the campaign's folder.
        for (const ArchiveItem& item : items)
            EXPECT_EQ(readAll(campaign.folder + item.path.substr(4)), item.content) << item.path;
        fs::remove_all(campaigns());
    }
}

TEST_F(CampaignUnpackerTest, sparseEntry_growsByItsDeclaredSize)
{
    // A pax tar whose mission map declares 64 MB, of which only the first KB is stored: the rest
    // is a hole, which unpacks to zeros.
    const std::string file = path("duenn.tar");
    std::vector<ArchiveItem> items = campaignItems("C/");
    // This map is written by hand further down; left in the list it would be in the archive twice.
    std::erase_if(items, [](const ArchiveItem& item) { return item.path == "C/Maps/Miss201.wld"; });
    // The word struct is needed, because the fixture's member function archive hides the type's
    // name here.
    struct archive* a = archive_write_new();
    archive_write_set_format_pax(a);
    ASSERT_EQ(archive_write_open_filename(a, file.c_str()), ARCHIVE_OK);
    for (const ArchiveItem& item : items) {
        struct archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, item.path.c_str());
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_perm(entry, 0644);
        archive_entry_set_size(entry, static_cast<la_int64_t>(item.content.size()));
        ASSERT_EQ(archive_write_header(a, entry), ARCHIVE_OK);
        archive_write_data(a, item.content.data(), item.content.size());
        archive_entry_free(entry);
    }
    constexpr la_int64_t Declared = la_int64_t(64) << 20;
    struct archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, "C/Maps/Miss201.wld");
    archive_entry_set_filetype(entry, AE_IFREG);
    archive_entry_set_perm(entry, 0644);
    archive_entry_set_size(entry, Declared);
    // Marks the first 1024 bytes as the only stored data. This has to be set before the header is
    // written, which records the map of data and holes.
    archive_entry_sparse_add_entry(entry, 0, 1024);
    ASSERT_EQ(archive_write_header(a, entry), ARCHIVE_OK);
    // The writer takes the whole content and leaves out the hole.
    const std::string block(1 << 20, '\0');
    std::string first = block;
    first.replace(0, 1024, noise(1024, 1));
    archive_write_data(a, first.data(), first.size());
    // Starts at one block because the first, with its noise, is already written: 1 MB + 63 × 1 MB
    // = 64 MB, the declared size.
    for (la_int64_t written = block.size(); written < Declared; written += block.size())
        archive_write_data(a, block.data(), block.size());
    archive_entry_free(entry);
    // Closing writes what is still buffered and the end of the archive, so it has to come before
    // the size is measured.
    ASSERT_EQ(archive_write_close(a), ARCHIVE_OK);
    archive_write_free(a);
    // Shows that the hole was really left out. From less than 64 KB to 64 MB is a growth of more
    // than a thousandfold, which only the declared size reveals.
    ASSERT_LT(fs::file_size(file), 64u << 10);

    expectRefused(file, Refusal::Inflation);
}

// Real campaigns of the game's largest maps are no bombs, however well their sea packs: ten maps
// of 512 × 512 nodes in a zip made by zip -9, and a map of 1024 × 1024 nodes in a tar.bz2 that
// packs 25 times over all, made by tar and bzip2.
TEST_F(CampaignUnpackerTest, campaignsOfTheLargestMaps_growAsTheyMay)
{
    if (std::system("command -v zip >/dev/null 2>&1 && command -v bzip2 >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "The programs zip and bzip2 are missing; scripts/install-deps.sh "
                        "installs them.";
    struct Case {
        std::string file;
        std::string command;
        int mapSide;
        std::vector<int> maps;
    };
    // Each command is followed by the archive's name and then the folder, an order that both zip
    // -r and tar -cjf take.
    const std::vector<Case> cases{
        {"inseln-512.zip", "zip -9 -q -r", 512, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"insel-1024.tar.bz2", "tar -cjf", 1024, {0}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.file);
        // A folder of its own for each map size, so that the second archive does not pick up the
        // ten maps of the first.
        const fs::path source = path("quelle-" + std::to_string(test.mapSide));
        for (const ArchiveItem& item : campaignItems("Camp/"))
            writeBytes((source / item.path).string(), item.content);
        // Replaces the small maps that campaignItems supplied, map 0 as Miss200.wld up to 9 as
        // Miss209.wld. The number is also the seed, so the islands differ from map to map.
        for (const int map : test.maps)
            mostlySeaMap(test.mapSide, static_cast<unsigned>(map))
                .writeTo(source / "Camp/Maps" / ("Miss20" + std::to_string(map) + ".wld"));
        if (test.mapSide == 1024) // music that does not pack: 25 times over all
            writeBytes((source / "Camp/Musik.ogg").string(), noise(600 << 10, 3));
        const std::string file = path(test.file);
        const std::string command =
            "cd '" + source.string() + "' && " + test.command + " '" + file + "' Camp";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        const UnpackedCampaign campaign = unpackCampaign(file, campaigns());
        for (const int map : test.maps) {
            const std::string name = "/Maps/Miss20" + std::to_string(map) + ".wld";
            // Compares with the file the packer read, byte for byte, so a map cut short at a limit
            // would show.
            EXPECT_EQ(readAll(campaign.folder + name), readAll(source / ("Camp" + name))) << name;
        }
        fs::remove_all(campaigns());
    }
}

TEST_F(CampaignUnpackerTest, namesInOtherCase_meanOneFolderAsOnWindows)
{
    std::vector<ArchiveItem> items;
    for (ArchiveItem item : campaignItems("Camp/")) {
        // Maps 5 to 9 below MAPS, the shared text below CAMP/txt.
        if (item.path.starts_with("Camp/Maps/") && item.path >= "Camp/Maps/Miss205")
            item.path.replace(5, 4, "MAPS");
        if (item.path == "Camp/Txt/Ongame.ger")
            item.path = "CAMP/txt/Ongame.ger";
        items.push_back(item);
    }
    // A third spelling, which matches neither Maps nor MAPS exactly: link targets have to be
    // looked up without regard to case too.
    items.push_back(linkItem(Type::Symlink, "Camp/Karten", "maps"));
    const UnpackedCampaign campaign =
        unpackCampaign(archive("fall.tar.gz", TarGz, items), campaigns());
    EXPECT_EQ(campaign.name, "Camp");
    EXPECT_TRUE(campaign.missingFiles.empty());
    // The first spelling names the folder.
    const auto names = [](const fs::path& folder) {
        std::set<std::string> found;
        for (const auto& item : fs::directory_iterator(folder))
            found.insert(item.path().filename().string());
        return found;
    };
    const fs::path folder = campaign.folder;
    // On a file system that tells case apart, a second folder MAPS or txt would appear here as an
    // extra name.
    EXPECT_EQ(names(folder),
              (std::set<std::string>{"Karten", "Liesmich.txt", "Maps", "Missions", "Txt"}));
    // Five maps came under each spelling; all ten have to be in the one folder.
    EXPECT_EQ(names(folder / "Maps").size(), 10u);
    EXPECT_EQ(readAll(folder / "Txt/Ongame.ger"), "content of Txt/Ongame.ger");
    EXPECT_EQ(readAll(folder / "Karten/Miss209.wld"), "content of Maps/Miss209.wld");
}

TEST_F(CampaignUnpackerTest, namesThatCannotBeMade_areRefusedWithTheirReason)
{
    struct Case {
        std::string name;
        std::vector<ArchiveItem> extra;
        Refusal reason;
        std::string named; // in the message
    };
    // 128 letters of two bytes each. The name has few enough characters but too many bytes, so it
    // shows that the limit of 255 counts bytes.
    std::string umlauts;
    for (int i = 0; i < 128; ++i)
        umlauts += "ä"; // 256 bytes
    // The clash is refused in either order of file and folder, and also when only the case
    // differs; the message then gives the path as first spelled. For names that are too long only
    // the beginning is expected.
    const std::vector<Case> cases{
        {"file, then folder",
         {fileItem("Camp/Txt/Extra", "x"), fileItem("Camp/Txt/Extra/innen.txt", "y")},
         Refusal::FileAndFolder,
         "Camp/Txt/Extra"},
        {"folder, then file",
         {tavrolin::testing::folderItem("Camp/Neu/"), fileItem("Camp/Neu", "x")},
         Refusal::FileAndFolder,
         "Camp/Neu"},
        {"in other case",
         {fileItem("Camp/Txt/extra", "x"), fileItem("Camp/TXT/EXTRA/innen.txt", "y")},
         Refusal::FileAndFolder,
         "Camp/Txt/extra"},
        {"long file name",
         {fileItem("Camp/Txt/" + std::string(256, 'n'), "x")},
         Refusal::NameTooLong,
         "Camp/Txt/nnnnnnnnnn"},
        {"long folder name",
         {fileItem("Camp/" + umlauts + "/x", "x")},
         Refusal::NameTooLong,
         "Camp/äääää"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const std::string file =
            archive(test.name + ".tar.gz", TarGz, with(campaignItems("Camp/"), test.extra));
        // Written out instead of using expectRefused, because the message itself is checked here.
        try {
            unpackCampaign(file, campaigns());
            ADD_FAILURE() << "not refused";
        } catch (const ArchiveRefused& refused) {
            const std::string message = refused.what();
            EXPECT_EQ(refused.reason(), test.reason) << message;
            // The quotation mark in the search ties the match to the start of the quoted path,
            // which has to be the path in the archive.
            EXPECT_NE(message.find("\"" + test.named), std::string::npos) << message;
            // The player's own folder has no place in the message, since the trouble lies in the
            // archive.
            EXPECT_EQ(message.find(campaigns()), std::string::npos) << message;
            // The long names alone have 256 bytes, so the message can only stay below 250 if it
            // shortens them.
            EXPECT_LT(message.size(), 250u) << message;
        }
        EXPECT_FALSE(fs::exists(campaigns()));
    }
    // A name of 255 bytes is a name like any other.
    const UnpackedCampaign campaign = unpackCampaign(
        archive("lang.zip", Zip,
                with(campaignItems("Camp/"), {fileItem("Camp/" + std::string(255, 'n'), "x")})),
        campaigns());
    EXPECT_EQ(readAll(campaign.folder + "/" + std::string(255, 'n')), "x");
}

} // namespace
