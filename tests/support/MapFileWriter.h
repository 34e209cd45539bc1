#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tavrolin::testing {

// Writes map files in the game's layout: a header of 2352 bytes (two more in the shifted
// variant), 14 blocks of one byte per node, and the closing list of animals. Texts are raw bytes
// (code page 437). Every block starts filled: meadow (0x08) terrain, no objects, neutral light
// (0x40), zero elsewhere; set nodes with setNode. Tests damage the bytes afterwards with putU16
// and putU32 at the offsets blockOffset gives.
struct MapFileWriter {
    enum Block { Heights = 0, TerrainUp = 1, TerrainDown = 2, Objects = 5, Shading = 12 };
    static constexpr int BlockCount = 14;
    static constexpr std::uint16_t Unused = 0xFFFF;

    MapFileWriter(int width, int height) : width(width), height(height)
    {
        for (int block = 0; block < BlockCount; ++block) {
            const std::uint8_t fill = block == TerrainUp || block == TerrainDown ? 0x08
                                      : block == Shading                         ? 0x40
                                                                                 : 0x00;
            blocks[block].assign(static_cast<size_t>(width) * height, fill);
        }
        headquarters.fill({Unused, Unused});
    }

    int width;
    int height;
    std::string title = "Testkarte";
    std::string author = "Tester";
    // Bytes 30 to 33: the size for one game mode. By default the real size; a title longer than
    // 20 bytes takes their place.
    std::optional<std::pair<std::uint16_t, std::uint16_t>> modeSize;
    std::uint8_t landscape = 0;
    std::array<std::pair<std::uint16_t, std::uint16_t>, 7> headquarters;
    // Two zero bytes before the 0x2711 marker: the header ends two bytes late, and so does
    // block 0's header.
    bool shifted = false;
    // Block 0's data two bytes shorter than its header says. With shifted, this is the damaged
    // variant found in circulation: from block 1 on, every block stands at its usual place.
    bool shortFirstBlock = false;
    std::array<std::vector<std::uint8_t>, BlockCount> blocks;
    // Blocks written as empty (flag 0, no bytes).
    std::array<bool, BlockCount> empty{};

    void setNode(Block block, int x, int y, std::uint8_t value)
    {
        blocks[block][static_cast<size_t>(y) * width + x] = value;
    }

    size_t headerBytes() const { return shifted ? 2354 : 2352; }
    // Where a block's 16-byte header starts in bytes() (all blocks before it full).
    size_t blockOffset(int block) const
    {
        return headerBytes() - (shortFirstBlock && block > 0 ? 2 : 0) +
               static_cast<size_t>(block) * (16 + static_cast<size_t>(width) * height);
    }

    static void putU16(std::string& bytes, size_t offset, std::uint16_t value)
    {
        bytes[offset] = static_cast<char>(value & 0xFF);
        bytes[offset + 1] = static_cast<char>(value >> 8);
    }
    static void putU32(std::string& bytes, size_t offset, std::uint32_t value)
    {
        putU16(bytes, offset, static_cast<std::uint16_t>(value & 0xFFFF));
        putU16(bytes, offset + 2, static_cast<std::uint16_t>(value >> 16));
    }

    std::string bytes() const
    {
        std::string out(2352, '\0');
        out.replace(0, 10, "WORLD_V1.0");
        out.replace(10, std::min<size_t>(title.size(), 24), title.substr(0, 24));
        if (title.size() <= 20) {
            const auto size = modeSize.value_or(std::pair<std::uint16_t, std::uint16_t>(
                static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height)));
            putU16(out, 30, size.first);
            putU16(out, 32, size.second);
        }
        out[34] = static_cast<char>(landscape);
        out.replace(36, std::min<size_t>(author.size(), 20), author.substr(0, 20));
        for (size_t player = 0; player < headquarters.size(); ++player) {
            putU16(out, 56 + 2 * player, headquarters[player].first);
            putU16(out, 70 + 2 * player, headquarters[player].second);
        }
        if (shifted)
            out.insert(2342, 2, '\0');
        const size_t marker = shifted ? 2344 : 2342;
        putU16(out, marker, 0x2711);
        putU16(out, marker + 6, static_cast<std::uint16_t>(width));
        putU16(out, marker + 8, static_cast<std::uint16_t>(height));
        for (int block = 0; block < BlockCount; ++block) {
            std::string header(16, '\0');
            putU16(header, 0, 0x2710);
            putU16(header, 6, static_cast<std::uint16_t>(width));
            putU16(header, 8, static_cast<std::uint16_t>(height));
            if (!empty[block]) {
                putU16(header, 10, 1);
                putU32(header, 12, static_cast<std::uint32_t>(blocks[block].size()));
            }
            out += header;
            const size_t cut = shortFirstBlock && block == 0 ? 2 : 0;
            if (!empty[block])
                out.append(blocks[block].begin(), blocks[block].end() - cut);
        }
        // One animal, then the end of the list.
        out += std::string("\x01\x00\x00\x00\x00\xFF", 6);
        return out;
    }

    void writeTo(const std::filesystem::path& file) const { writeBytes(file, bytes()); }

    static void writeBytes(const std::filesystem::path& file, const std::string& bytes)
    {
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
    }
};

} // namespace tavrolin::testing
