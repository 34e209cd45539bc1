// Map pictures: two pixels per node, odd rows shifted by one pixel, terrain lit by the light
// block and clamped, trees and granite over both pixels.
#include "preview/MapPicture.h"

#include "preview/MapFile.h"
#include "support/MapFileWriter.h"

#include <gtest/gtest.h>

using tavrolin::preview::drawMap;
using tavrolin::preview::Landscape;
using tavrolin::preview::Picture;
using tavrolin::preview::readMap;
using tavrolin::preview::terrainColour;
using tavrolin::testing::MapFileWriter;

namespace {

std::vector<std::uint32_t> pixelsOf(const Picture& picture)
{
    std::vector<std::uint32_t> pixels;
    for (size_t i = 0; i + 2 < picture.rgb.size(); i += 3)
        pixels.push_back(static_cast<std::uint32_t>(picture.rgb[i]) << 16 |
                         static_cast<std::uint32_t>(picture.rgb[i + 1]) << 8 | picture.rgb[i + 2]);
    return pixels;
}

} // namespace

TEST(MapPicture, twoByTwoMap_givesKnownPixels)
{
    MapFileWriter writer(2, 2);
    // (0,0): meadow ▲, water ▼, darkened by 64: channels below 0 clamp to 0.
    writer.setNode(MapFileWriter::TerrainUp, 0, 0, 0x08);
    writer.setNode(MapFileWriter::TerrainDown, 0, 0, 0x05);
    writer.setNode(MapFileWriter::Shading, 0, 0, 0x00);
    // (1,0): snow with the harbour bit ▲, an unknown code ▼, neutral light.
    writer.setNode(MapFileWriter::TerrainUp, 1, 0, 0x42);
    writer.setNode(MapFileWriter::TerrainDown, 1, 0, 0x3F);
    // (0,1): a tree, never lit.
    writer.setNode(MapFileWriter::Objects, 0, 1, 0xC5);
    writer.setNode(MapFileWriter::Shading, 0, 1, 0x00);
    // (1,1): desert ▲, steppe ▼, lightened by 64: channels above 255 clamp to 255.
    writer.setNode(MapFileWriter::TerrainUp, 1, 1, 0x04);
    writer.setNode(MapFileWriter::TerrainDown, 1, 1, 0x0E);
    writer.setNode(MapFileWriter::Shading, 1, 1, 0x80);

    const Picture picture = drawMap(readMap(writer.bytes()));
    EXPECT_EQ(picture.width, 4);
    EXPECT_EQ(picture.height, 2);
    // The odd row starts one pixel to the right; its last ▼ wraps round to the first pixel.
    const std::vector<std::uint32_t> expected = {
        0x083800, 0x000064, 0xFFFFFF, 0x808080, // row 0
        0xC8F068, 0x003C14, 0x003C14, 0xFFDCBC, // row 1
    };
    EXPECT_EQ(pixelsOf(picture), expected);
}

TEST(MapPicture, graniteCoversTheNode_noLightBlockLeavesColoursAsTheyAre)
{
    MapFileWriter writer(2, 1);
    writer.landscape = 1;
    writer.setNode(MapFileWriter::Objects, 0, 0, 0xCD);
    writer.setNode(MapFileWriter::TerrainUp, 1, 0, 0x02);
    writer.setNode(MapFileWriter::TerrainDown, 1, 0, 0x12);
    writer.empty[MapFileWriter::Shading] = true;
    const std::vector<std::uint32_t> expected = {0xA2A2A2, 0xA2A2A2, 0x860000, 0x001820};
    EXPECT_EQ(pixelsOf(drawMap(readMap(writer.bytes()))), expected);
}

TEST(MapPicture, terrainColours_dependOnTheLandscape)
{
    struct Case {
        Landscape landscape;
        int code;
        std::uint32_t colour;
    };
    const Case cases[] = {
        {Landscape::Greenland, 0x0D, 0x8C7048}, {Landscape::Greenland, 0x13, 0x1038A4},
        {Landscape::Wasteland, 0x0C, 0x684C24}, {Landscape::Wasteland, 0x05, 0x454520},
        {Landscape::Winter, 0x01, 0x54586C},    {Landscape::Winter, 0x22, 0x60607C},
        {Landscape::Winter, 0x16, 0xC02020},    {Landscape::Wasteland, 0x17, 0x808080},
        {Landscape::Greenland, 0x3F, 0x808080}, {Landscape::Unknown, 0x08, 0x48780C},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(terrainColour(c.landscape, c.code), c.colour);
    }
}
