#pragma once

#include "preview/MapFile.h"

#include <cstdint>
#include <vector>

namespace tavrolin::preview {

// An RGB picture, three bytes per pixel, row by row.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;
};

// The colour (0xRRGGBB) of a terrain code (the terrain byte's low six bits) in a landscape; a
// neutral grey for a code the landscape does not have. An unknown landscape draws as greenland.
std::uint32_t terrainColour(Landscape landscape, int code);

// The map as a picture of 2W × H pixels, two per node: the node's triangle pointing up at
// x' = (2x + (y & 1)) mod 2W, the one pointing down one pixel to the right, so that every odd row
// is shifted by half a node. A tree or granite covers both pixels; terrain is lit by the light
// block, clamped to 0-255 (not lit where the map has none).
Picture drawMap(const MapData& map);

} // namespace tavrolin::preview
