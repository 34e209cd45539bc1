#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrolin::preview {

enum class Landscape { Greenland, Wasteland, Winter, Unknown };

// "Grünland", "Ödland", "Winterwelt"; "unbekannt" for a code the game does not have.
std::string landscapeName(Landscape landscape);

struct NodePosition {
    int x = 0;
    int y = 0;
    bool operator==(const NodePosition&) const = default;
};

// What a map's header says about it. Texts are UTF-8.
struct MapInfo {
    std::string title;
    std::string author;
    // The real size in nodes.
    int width = 0;
    int height = 0;
    Landscape landscape = Landscape::Unknown;
    // Players 1 to 7; a slot the map does not use, or one off the map, holds none.
    std::array<std::optional<NodePosition>, 7> headquarters;
};

// A map with the blocks a picture needs, one byte per node at index y · width + x.
struct MapData {
    MapInfo info;
    std::vector<std::uint8_t> terrainUp;   // the triangle pointing up at the node
    std::vector<std::uint8_t> terrainDown; // the triangle pointing down at the node
    std::vector<std::uint8_t> objects;
    std::vector<std::uint8_t> shading; // empty when the map has no light block
};

// A side longer than this is refused: the game's maps stay far below it, and the blocks and the
// picture of a map stay within a few megabytes.
inline constexpr int MaxMapSide = 1024;

// The map file's layout as its header gives it.
struct MapLayout {
    MapInfo info;
    // Where the first block starts (2352, or 2354 in the shifted variant), and where the last
    // one ends when every block is full: readMap needs no more bytes than that.
    std::size_t blocksStart = 0;
    std::size_t blocksEnd = 0;
};

// The header at the start of bytes, which need not hold more than the header. A damaged or
// foreign header throws tavrolin::Error "Karte beschädigt: <reason>", before anything is
// allocated for the blocks. Header-only bytes of at least MapProbeBytes suffice.
inline constexpr std::size_t MapProbeBytes = 2354;
MapLayout readMapLayout(std::string_view bytes);
// Header and blocks; bytes is the file, or its first blocksEnd bytes (the closing list of
// animals is not read). Throws like readMapLayout, also for a damaged or missing block.
MapData readMap(std::string_view bytes);
// The same from a file, of which only the header, the block headers and the four blocks a
// picture needs are read; throws "Karte nicht lesbar" when it cannot be read.
MapData readMapFile(const std::string& utf8Path);

} // namespace tavrolin::preview
