/*
 * Turns a decoded map into an RGB picture two pixels wide per node, and gives the colour of a
 * single terrain code. A list of rows is spread once into three tables of 64 colours, one per
 * landscape; drawMap takes the table of the map's landscape, walks the nodes row by row and lets
 * put write the lit bytes. Objects come before terrain: a tree or granite hides both triangles of
 * its node and takes no light.
 */
#include "preview/MapPicture.h"

#include <algorithm>
#include <array>

namespace tavrolin::preview {

namespace {

constexpr std::uint32_t Grey = 0x808080;
constexpr std::uint32_t Tree = 0x003C14;
constexpr std::uint32_t Granite = 0xA2A2A2;
// The light byte that leaves a colour as it is: smaller bytes darken, larger ones brighten.
constexpr int Neutral = 0x40;

using ColourTable = std::array<std::uint32_t, 64>;

// One table per landscape: greenland, wasteland, winter.
std::array<ColourTable, 3> makeColourTables()
{
    struct Row {
        std::array<int, 5> codes; // unused places -1
        std::uint32_t greenland;
        std::uint32_t wasteland;
        std::uint32_t winter;
    };
    const Row rows[] = {
        {{0x00, -1, -1, -1, -1}, 0x649014, 0x444850, 0xA0ACCC},
        {{0x01, -1, -1, -1, -1}, 0x9C8058, 0x706C54, 0x54586C},
        {{0x0B, -1, -1, -1, -1}, 0x9C8058, 0x706454, 0x60607C},
        {{0x0C, -1, -1, -1, -1}, 0x9C8058, 0x684C24, 0x686C8C},
        {{0x0D, -1, -1, -1, -1}, 0x8C7048, 0x684C24, 0x686C8C},
        {{0x02, -1, -1, -1, -1}, 0xFFFFFF, 0x860000, 0x00286C},
        {{0x03, -1, -1, -1, -1}, 0x649014, 0x001820, 0x00286C},
        {{0x04, 0x07, -1, -1, -1}, 0xC09C7C, 0x9C7C64, 0x0070B0},
        {{0x05, 0x06, 0x13, -1, -1}, 0x1038A4, 0x454520, 0x1038A4},
        {{0x08, -1, -1, -1, -1}, 0x48780C, 0x5C5840, 0xB0A494},
        {{0x09, -1, -1, -1, -1}, 0x649014, 0x646048, 0x88A874},
        {{0x0A, -1, -1, -1, -1}, 0x407008, 0x646048, 0xA0ACCC},
        {{0x0E, -1, -1, -1, -1}, 0x88B028, 0x88B028, 0x88B15E},
        {{0x0F, -1, -1, -1, -1}, 0x48780C, 0x444850, 0x7C84AC},
        {{0x10, 0x11, 0x14, 0x15, 0x16}, 0xC02020, 0xC32020, 0xC02020},
        {{0x12, -1, -1, -1, -1}, 0x9C8058, 0x001820, 0x94A0C0},
        {{0x22, -1, -1, -1, -1}, 0x9C8058, 0x706454, 0x60607C},
    };
    std::array<ColourTable, 3> tables;
    // Grey first, so that a code no row names keeps it in all three landscapes.
    for (ColourTable& table : tables)
        table.fill(Grey);
    for (const Row& row : rows) {
        for (const int code : row.codes) {
            if (code < 0)
                continue;
            // The table order has to follow the enumerators of Landscape, because colourTable uses
            // the enumerator's value as the index.
            tables[0][code] = row.greenland;
            tables[1][code] = row.wasteland;
            tables[2][code] = row.winter;
        }
    }
    return tables;
}

const ColourTable& colourTable(Landscape landscape)
{
    static const std::array<ColourTable, 3> tables = makeColourTables();
    // Unknown has the value 3, one past the last table, so it must be mapped before the cast.
    return tables[landscape == Landscape::Unknown ? 0 : static_cast<int>(landscape)];
}

// Writes red, green and blue from the top byte down, each with the light added and clamped so that
// it cannot wrap. With 0x649014 and light 16, the parts 100, 144 and 20 become 116, 160 and 36.
void put(std::uint8_t* pixel, std::uint32_t colour, int light)
{
    for (int channel = 0; channel < 3; ++channel) {
        const int value = static_cast<int>((colour >> (16 - 8 * channel)) & 0xFF) + light;
        pixel[channel] = static_cast<std::uint8_t>(std::clamp(value, 0, 255));
    }
}

} // namespace

std::uint32_t terrainColour(Landscape landscape, int code)
{
    if (code < 0 || code >= 64)
        return Grey;
    return colourTable(landscape)[static_cast<std::size_t>(code)];
}

Picture drawMap(const MapData& map)
{
    const int width = map.info.width;
    const int height = map.info.height;
    const std::size_t nodes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    Picture picture;
    // A map whose blocks do not match its size (none that readMap gives) draws nothing.
    if (width <= 0 || height <= 0 || map.terrainUp.size() != nodes ||
        map.terrainDown.size() != nodes)
        return picture;
    const bool hasObjects = map.objects.size() == nodes;
    const bool hasShading = map.shading.size() == nodes;
    const ColourTable& colours = colourTable(map.info.landscape);

    picture.width = 2 * width;
    picture.height = height;
    picture.rgb.resize(static_cast<std::size_t>(picture.width) * height * 3);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = picture.rgb.data() + static_cast<std::size_t>(y) * picture.width * 3;
        const int shift = y & 1;
        for (int x = 0; x < width; ++x) {
            const std::size_t node = static_cast<std::size_t>(y) * width + x;
            // The remainder wraps the last node of an odd row: with width 4 the picture is 8 wide,
            // and node 3 puts its up pixel at 7 and its down pixel at 0. A shifted row so still
            // fills every pixel once.
            std::uint8_t* up = row + static_cast<std::size_t>((2 * x + shift) % picture.width) * 3;
            std::uint8_t* down =
                row + static_cast<std::size_t>((2 * x + 1 + shift) % picture.width) * 3;
            const std::uint8_t object = hasObjects ? map.objects[node] : 0;
            if (object >= 0xC4 && object <= 0xC6) {
                put(up, Tree, 0);
                put(down, Tree, 0);
                continue;
            }
            if (object == 0xCC || object == 0xCD) {
                put(up, Granite, 0);
                put(down, Granite, 0);
                continue;
            }
            const int light = hasShading ? map.shading[node] - Neutral : 0;
            // The mask drops the two high bits, which keeps the index within the 64 entries.
            put(up, colours[map.terrainUp[node] & 0x3F], light);
            put(down, colours[map.terrainDown[node] & 0x3F], light);
        }
    }
    return picture;
}

} // namespace tavrolin::preview
