// Map files read from the bytes the game writes, and refused with a reason when damaged.
#include "preview/MapFile.h"

#include "base/Errors.h"
#include "support/MapFileWriter.h"
#include "support/TempDirTest.h"

#include <functional>
#include <gtest/gtest.h>

using tavrolin::preview::Landscape;
using tavrolin::preview::MapData;
using tavrolin::preview::NodePosition;
using tavrolin::preview::readMap;
using tavrolin::testing::MapFileWriter;

namespace {

// Gives the message of the tavrolin::Error that readMap throws for the bytes. If nothing is
// thrown, the fixed sentence comes back instead, so a comparison with an expected reason fails
// with a readable text. Exceptions of other types are not caught here and fail the test that
// called.
std::string reasonOf(const std::string& bytes)
{
    try {
        readMap(bytes);
    } catch (const tavrolin::Error& error) {
        return error.what();
    }
    return "read without complaint";
}

} // namespace

// Width and height come from the real size fields; nodes lie at y · W + x; texts are CP437.
TEST(MapFile, nonSquareMap_readsHeaderAndBlocks)
{
    // Width and height differ so that a mix-up of x and y shows: node (4, 2) lies at 2 · 6 + 4 =
    // 16, but with the sides swapped it would be looked for at 2 · 4 + 4 = 12.
    MapFileWriter writer(6, 4);
    writer.title = "Die Nebelinsel";
    writer.author = "J\x81rgen M\x81ller";
    writer.landscape = 2;
    // A size unlike the real 6 × 4, so the width and height checked below cannot have come from
    // here.
    writer.modeSize = {{64, 64}};
    writer.headquarters[0] = {2, 3};
    writer.headquarters[2] = {0, 0};  // unused in some editors' files
    writer.headquarters[3] = {10, 1}; // off the map
    writer.headquarters[4] = {5, 0};
    writer.setNode(MapFileWriter::TerrainUp, 5, 0, 0x13);
    writer.setNode(MapFileWriter::TerrainDown, 0, 3, 0x22);
    writer.setNode(MapFileWriter::Objects, 4, 2, 0xC4);

    const MapData map = readMap(writer.bytes());
    EXPECT_EQ(map.info.width, 6);
    EXPECT_EQ(map.info.height, 4);
    EXPECT_EQ(map.info.title, "Die Nebelinsel");
    EXPECT_EQ(map.info.author, "Jürgen Müller");
    EXPECT_EQ(map.info.landscape, Landscape::Winter);
    // One entry per headquarters slot, and a position keeps its slot's index. Slot 2 at (0, 0) and
    // slot 3, whose x = 10 is not below the width 6, read as none, as do the slots the test leaves
    // unset.
    const std::array<std::optional<NodePosition>, 7> headquarters = {
        NodePosition{2, 3}, std::nullopt, std::nullopt, std::nullopt,
        NodePosition{5, 0}, std::nullopt, std::nullopt};
    EXPECT_EQ(map.info.headquarters, headquarters);
    // 6 · 4 = 24 nodes. This is an ASSERT because the next line indexes the vector, which would be
    // out of bounds if the block had come back empty.
    ASSERT_EQ(map.terrainUp.size(), 24u);
    EXPECT_EQ(map.terrainUp[5], 0x13);
    EXPECT_EQ(map.terrainDown[3 * 6 + 0], 0x22);
    EXPECT_EQ(map.objects[2 * 6 + 4], 0xC4);
    // No light is set in this test, so the block holds the value the writer fills in, 0x40 at each
    // of the 24 nodes.
    EXPECT_EQ(map.shading, std::vector<std::uint8_t>(24, 0x40));
}

// Bytes 30 to 33 continue the title unless they repeat the real size.
TEST(MapFile, titleTakesFourMoreBytes_unlessTheyHoldTheSize)
{
    struct Case {
        const char* name;
        std::string title;
        std::optional<std::pair<std::uint16_t, std::uint16_t>> modeSize;
        std::string expected;
    };
    // The last title is split into two literals because a hex escape takes in all hex digits that
    // follow it: written in one piece, \xE1 would swallow the "e" of "ere". Its trailing blanks
    // are gone from the expected text, and the two CP437 bytes come out as ö and ß.
    const Case cases[] = {
        {"20 bytes, real size follows", "Zwanzig Zeichen lang", std::nullopt,
         "Zwanzig Zeichen lang"},
        {"24 bytes", "Vierundzwanzig Zeichen!!", std::nullopt, "Vierundzwanzig Zeichen!!"},
        {"22 bytes", "Zweiundzwanzig Zeiche", std::nullopt, "Zweiundzwanzig Zeiche"},
        {"short, other mode's size", "Kurz", std::pair<std::uint16_t, std::uint16_t>{64, 64},
         "Kurz"},
        {"20 bytes, zeros after", "Zwanzig Zeichen lang",
         std::pair<std::uint16_t, std::uint16_t>{0, 0}, "Zwanzig Zeichen lang"},
        {"umlauts, blanks padding",
         "Gr\x94\xE1"
         "ere Insel   ",
         std::nullopt, "Größere Insel"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // As character codes, 32 is a blank and 48 is the digit 0, so size bytes wrongly taken for
        // title text would not all be control characters.
        MapFileWriter writer(32, 48);
        writer.title = c.title;
        writer.modeSize = c.modeSize;
        EXPECT_EQ(readMap(writer.bytes()).info.title, c.expected);
    }
}

// Maps whose header ends two bytes late read as the well-formed map: each block's header is
// found where it stands, at its usual place or two bytes after it.
TEST(MapFile, headerTwoBytesLate_readsLikeTheWellFormedMap)
{
    struct Case {
        const char* name;
        bool shortFirstBlock;
    };
    const Case cases[] = {
        // The variant in circulation: block 0 two bytes short, the later blocks where they
        // belong.
        {"block 0 two bytes short", true},
        {"every block two bytes late", false},
    };
    MapFileWriter writer(4, 2);
    writer.setNode(MapFileWriter::TerrainUp, 3, 1, 0x05);
    writer.setNode(MapFileWriter::TerrainDown, 0, 0, 0x13);
    writer.setNode(MapFileWriter::Objects, 1, 0, 0xC4);
    writer.setNode(MapFileWriter::Shading, 0, 1, 0x20);
    // The plain map has to be read before the loop: the cases change this same writer, and shifted
    // is not set back afterwards.
    const MapData plain = readMap(writer.bytes());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writer.shifted = true;
        writer.shortFirstBlock = c.shortFirstBlock;
        const std::string bytes = writer.bytes();
        const MapData shifted = readMap(bytes);
        EXPECT_EQ(shifted.info.width, 4);
        EXPECT_EQ(shifted.info.height, 2);
        EXPECT_EQ(shifted.info.title, plain.info.title);
        EXPECT_EQ(shifted.terrainUp, plain.terrainUp);
        // Node (3, 1) lies at 1 · 4 + 3 = 7. The fixed value shows that the block was really read;
        // comparing with the plain map alone would also pass if both reads were wrong in the same
        // way.
        EXPECT_EQ(shifted.terrainUp[7], 0x05);
        EXPECT_EQ(shifted.terrainDown, plain.terrainDown);
        EXPECT_EQ(shifted.objects, plain.objects);
        EXPECT_EQ(shifted.shading, plain.shading);
        // A damaged block is still found out where the block stands.
        std::string damaged = bytes;
        // Byte 6 of a block's header holds its width. The offset is asked of the writer while it
        // is still set to this case's layout, so the damage lands in the block that the bytes
        // really contain.
        MapFileWriter::putU16(damaged, writer.blockOffset(6) + 6, 3);
        EXPECT_EQ(reasonOf(damaged), "Karte beschädigt: Block 6 hat die Größe 3 × 2 statt 4 × 2");
    }
}

TEST(MapFile, damagedHeadersAndBlocks_areRefusedWithTheirReason)
{
    using Damage = std::function<void(std::string&, const MapFileWriter&)>;
    struct Case {
        const char* name;
        Damage damage;
        std::string reason;
    };
    // The size is captured by value, since the returned function runs long after cutAt has ended.
    const auto cutAt = [](size_t size) {
        return [size](std::string& bytes, const MapFileWriter&) { bytes.resize(size); };
    };
    // Builds a damage that overwrites one field in a block's header, counted in bytes from the
    // start of that block. The cases use the id at 0, the width at 6 and the length at 12; the
    // length takes four bytes and needs wide, while the other fields are written as two. For
    // example, (7, 12, 13, true) makes block 7 claim 13 bytes where 4 · 3 = 12 are due.
    const auto blockField = [](int block, size_t field, std::uint32_t value, bool wide = false) {
        return [=](std::string& bytes, const MapFileWriter& writer) {
            if (wide)
                MapFileWriter::putU32(bytes, writer.blockOffset(block) + field, value);
            else
                MapFileWriter::putU16(bytes, writer.blockOffset(block) + field,
                                      static_cast<std::uint16_t>(value));
        };
    };
    // The undamaged map is 4 × 3, so its blocks hold 12 bytes each. In the header the marker
    // stands at byte 2342, the width at 2348 and the height at 2350; a file cut to 2350 bytes
    // therefore still has its width but no height. A side of 1025 is too long, while the test on
    // disk below gets past this check with 1024.
    const Case cases[] = {
        {"empty file", cutAt(0), "Karte beschädigt: der Kopf ist abgeschnitten"},
        {"header cut", cutAt(1200), "Karte beschädigt: der Kopf ist abgeschnitten"},
        {"header cut before the size", cutAt(2350), "Karte beschädigt: der Kopf ist abgeschnitten"},
        {"wrong signature", [](std::string& bytes, const MapFileWriter&) { bytes[6] = '2'; },
         "Karte beschädigt: keine Kartendatei (die Kennung WORLD_V1.0 fehlt)"},
        {"no marker",
         [](std::string& bytes, const MapFileWriter&) {
             // 0x2710 is the id that blocks carry, so the reader has to tell the marker from a
             // block's id, not just find some value there.
             MapFileWriter::putU16(bytes, 2342, 0x2710);
         },
         "Karte beschädigt: die Markierung 0x2711 vor der Größe fehlt"},
        {"zero width",
         [](std::string& bytes, const MapFileWriter&) { MapFileWriter::putU16(bytes, 2348, 0); },
         "Karte beschädigt: die Größe 0 × 3 ist ungültig"},
        {"65535 × 65535",
         [](std::string& bytes, const MapFileWriter&) {
             // One write of four bytes covers both width and height.
             MapFileWriter::putU32(bytes, 2348, 0xFFFFFFFF);
         },
         "Karte beschädigt: die Größe 65535 × 65535 ist zu groß"},
        {"one side too long",
         [](std::string& bytes, const MapFileWriter&) { MapFileWriter::putU16(bytes, 2350, 1025); },
         "Karte beschädigt: die Größe 4 × 1025 ist zu groß"},
        {"block id", blockField(3, 0, 0x2711),
         "Karte beschädigt: Block 3 hat nicht die Kennung 0x2710"},
        {"block width", blockField(5, 6, 3),
         "Karte beschädigt: Block 5 hat die Größe 3 × 3 statt 4 × 3"},
        {"block length not W × H", blockField(7, 12, 13, true),
         "Karte beschädigt: Block 7 meldet 13 Bytes statt 12"},
        {"huge block length", blockField(0, 12, 0xFFFFFFFF, true),
         "Karte beschädigt: Block 0 meldet 4294967295 Bytes statt 12"},
        {"empty terrain", blockField(2, 10, 0), "Karte beschädigt: Block 2 (Gelände) ist leer"},
        {"cut inside the last block",
         [](std::string& bytes, const MapFileWriter& writer) {
             // Keeps the 16 bytes of the block's header and 5 of its 12 data bytes.
             bytes.resize(writer.blockOffset(13) + 16 + 5);
         },
         "Karte beschädigt: Block 13 ist abgeschnitten"},
        {"cut before the last block",
         [](std::string& bytes, const MapFileWriter& writer) {
             // The file ends exactly where block 13 should begin. A block that is missing
             // altogether is reported like one that is cut.
             bytes.resize(writer.blockOffset(13));
         },
         "Karte beschädigt: Block 13 ist abgeschnitten"},
        {"cut inside a block header",
         [](std::string& bytes, const MapFileWriter& writer) {
             // Nine bytes stop short of the length field at byte 12, so the reader must check that
             // the whole header is there before it uses it.
             bytes.resize(writer.blockOffset(4) + 9);
         },
         "Karte beschädigt: Block 4 ist abgeschnitten"},
    };
    const MapFileWriter writer(4, 3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh bytes for each case, so that damages do not add up.
        std::string bytes = writer.bytes();
        c.damage(bytes, writer);
        EXPECT_EQ(reasonOf(bytes), c.reason);
    }
}

// An empty block other than the terrain is no damage: a map without light reads without it.
TEST(MapFile, emptyLightBlock_readsWithoutShading)
{
    MapFileWriter writer(3, 3);
    writer.empty[MapFileWriter::Shading] = true;
    writer.empty[MapFileWriter::Objects] = true;
    const MapData map = readMap(writer.bytes());
    EXPECT_TRUE(map.shading.empty());
    EXPECT_TRUE(map.objects.empty());
    EXPECT_EQ(map.terrainDown.size(), 9u);
}

// These tests go through readMapFile, which opens the file itself; the folder for the files comes
// from TempDirTest.
class MapFileOnDisk : public tavrolin::testing::TempDirTest {};

// A file is read no further than its blocks; what follows them does not matter. A folder or
// a header that claims more than the file holds is refused.
TEST_F(MapFileOnDisk, readsTheBlocks_refusesWhatIsNoMap)
{
    MapFileWriter writer(5, 7);
    writer.title = "Auf der Platte";
    MapFileWriter::writeBytes(dir() / "MISS200.WLD", writer.bytes() + std::string(5000, '\x7F'));
    EXPECT_EQ(tavrolin::preview::readMapFile(path("MISS200.WLD")).info.title, "Auf der Platte");

    // Only the size in the header is changed; the blocks still say 5 × 7. As 1024 is an allowed
    // side, the contradiction is found at the first block.
    std::string huge = writer.bytes();
    MapFileWriter::putU16(huge, 2348, 1024);
    MapFileWriter::putU16(huge, 2350, 1024);
    MapFileWriter::writeBytes(dir() / "MISS201.WLD", huge);
    try {
        tavrolin::preview::readMapFile(path("MISS201.WLD"));
        // FAIL records the failure and returns from the test; it throws no tavrolin::Error, so the
        // catch below cannot hide it.
        FAIL() << "read a map larger than its file";
    } catch (const tavrolin::Error& error) {
        EXPECT_STREQ(error.what(),
                     "Karte beschädigt: Block 0 hat die Größe 5 × 7 statt 1024 × 1024");
    }

    // On Linux a folder can be opened for reading like a file and fails only at the first read, so
    // it has to be recognised as a folder to get its own reason.
    std::filesystem::create_directories(dir() / "MISS202.WLD");
    try {
        tavrolin::preview::readMapFile(path("MISS202.WLD"));
        FAIL() << "read a folder";
    } catch (const tavrolin::Error& error) {
        EXPECT_STREQ(error.what(), "Karte nicht lesbar: keine gewöhnliche Datei");
    }
}
