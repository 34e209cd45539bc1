#include "preview/MapFile.h"

#include "base/Cp437.h"
#include "base/Errors.h"
#include "preview/InputFile.h"

#include <algorithm>

namespace tavrolin::preview {

namespace {

constexpr std::string_view Signature = "WORLD_V1.0";
constexpr std::size_t TitleOffset = 10;
constexpr std::size_t TitleBytes = 20;
// Width and height for one game mode, or four more title bytes.
constexpr std::size_t ModeSizeOffset = 30;
constexpr std::size_t LandscapeOffset = 34;
constexpr std::size_t AuthorOffset = 36;
constexpr std::size_t AuthorBytes = 20;
constexpr std::size_t HeadquartersXOffset = 56;
constexpr std::size_t HeadquartersYOffset = 70;
constexpr std::size_t MarkerOffset = 2342;
constexpr std::uint16_t Marker = 0x2711;
constexpr std::size_t SizeOffset = 2348;
constexpr std::size_t HeaderBytes = 2352;
// The known damaged variant has two more bytes before the marker.
constexpr std::size_t Shift = 2;

constexpr int BlockCount = 14;
constexpr std::size_t BlockHeaderBytes = 16;
constexpr std::uint16_t BlockId = 0x2710;
enum Block { TerrainUp = 1, TerrainDown = 2, Objects = 5, Shading = 12 };

std::uint16_t u16(std::string_view bytes, std::size_t offset)
{
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[offset]) |
                                      static_cast<unsigned char>(bytes[offset + 1]) << 8);
}

std::uint32_t u32(std::string_view bytes, std::size_t offset)
{
    return static_cast<std::uint32_t>(u16(bytes, offset)) |
           static_cast<std::uint32_t>(u16(bytes, offset + 2)) << 16;
}

[[noreturn]] void damaged(const std::string& reason)
{
    throw Error("Karte beschädigt: " + reason);
}

std::string sizeText(long long width, long long height)
{
    return std::to_string(width) + " × " + std::to_string(height);
}

// A NUL-padded text field, up to its first NUL, decoded from code page 437; blanks at its end
// are padding too.
std::string textField(std::string_view bytes, std::size_t offset, std::size_t length)
{
    std::string_view field = bytes.substr(offset, length);
    field = field.substr(0, field.find('\0'));
    while (!field.empty() && field.back() == ' ')
        field.remove_suffix(1);
    return cp437ToUtf8(field);
}

} // namespace

std::string landscapeName(Landscape landscape)
{
    switch (landscape) {
    case Landscape::Greenland:
        return "Grünland";
    case Landscape::Wasteland:
        return "Ödland";
    case Landscape::Winter:
        return "Winterwelt";
    case Landscape::Unknown:
        break;
    }
    return "unbekannt";
}

MapLayout readMapLayout(std::string_view bytes)
{
    if (bytes.size() >= Signature.size() && bytes.substr(0, Signature.size()) != Signature)
        damaged("keine Kartendatei (die Kennung WORLD_V1.0 fehlt)");
    if (bytes.size() < HeaderBytes)
        damaged("der Kopf ist abgeschnitten");
    std::size_t shift = 0;
    if (u16(bytes, MarkerOffset) != Marker) {
        if (bytes.size() >= HeaderBytes + Shift && u16(bytes, MarkerOffset) == 0 &&
            u16(bytes, MarkerOffset + Shift) == Marker)
            shift = Shift;
        else
            damaged("die Markierung 0x2711 vor der Größe fehlt");
    }

    MapLayout layout;
    MapInfo& info = layout.info;
    info.width = u16(bytes, SizeOffset + shift);
    info.height = u16(bytes, SizeOffset + shift + 2);
    if (info.width == 0 || info.height == 0)
        damaged("die Größe " + sizeText(info.width, info.height) + " ist ungültig");
    if (info.width > MaxMapSide || info.height > MaxMapSide)
        damaged("die Größe " + sizeText(info.width, info.height) + " ist zu groß");

    // The mode's size fields hold four more title bytes unless they repeat the real size.
    const bool modeSizeIsRealSize =
        u16(bytes, ModeSizeOffset) == info.width && u16(bytes, ModeSizeOffset + 2) == info.height;
    info.title = textField(bytes, TitleOffset, TitleBytes + (modeSizeIsRealSize ? 0 : 4));
    info.author = textField(bytes, AuthorOffset, AuthorBytes);
    const auto landscape = static_cast<unsigned char>(bytes[LandscapeOffset]);
    info.landscape = landscape <= 2 ? static_cast<Landscape>(landscape) : Landscape::Unknown;
    for (std::size_t player = 0; player < info.headquarters.size(); ++player) {
        const int x = u16(bytes, HeadquartersXOffset + 2 * player);
        const int y = u16(bytes, HeadquartersYOffset + 2 * player);
        // Unused slots hold 0xFFFF, or 0 in some editors' files.
        if (x < info.width && y < info.height && (x != 0 || y != 0))
            info.headquarters[player] = NodePosition{x, y};
    }

    const std::size_t nodes = static_cast<std::size_t>(info.width) * info.height;
    layout.blocksStart = HeaderBytes + shift;
    // A block may stand two bytes after its place in a well-formed file (see readBlocks).
    layout.blocksEnd = HeaderBytes + Shift + BlockCount * (BlockHeaderBytes + nodes);
    return layout;
}

namespace {

// Where the bytes of a map come from: memory, or a file read piece by piece.
class MapSource {
public:
    virtual ~MapSource() = default;
    virtual std::uint64_t size() const = 0;
    // Exactly length bytes from offset, a range the caller has checked against size().
    virtual void read(std::uint64_t offset, std::size_t length, char* into) = 0;
};

class MemorySource : public MapSource {
public:
    explicit MemorySource(std::string_view bytes) : m_bytes(bytes) {}
    std::uint64_t size() const override { return m_bytes.size(); }
    void read(std::uint64_t offset, std::size_t length, char* into) override
    {
        m_bytes.copy(into, length, static_cast<std::size_t>(offset));
    }

private:
    std::string_view m_bytes;
};

class FileSource : public MapSource {
public:
    explicit FileSource(InputFile& file) : m_file(file) {}
    std::uint64_t size() const override { return m_file.size(); }
    void read(std::uint64_t offset, std::size_t length, char* into) override
    {
        // Short only when the file shrank while it was read.
        if (m_file.readInto(offset, into, length) != length)
            throw Error("Karte nicht lesbar");
    }

private:
    InputFile& m_file;
};

// The blocks are read one by one, and only those the picture needs: a file's other blocks are
// passed over, their headers checked.
MapData readBlocks(MapSource& source)
{
    std::string probe(
        static_cast<std::size_t>(std::min<std::uint64_t>(source.size(), MapProbeBytes)), '\0');
    source.read(0, probe.size(), probe.data());
    const MapLayout layout = readMapLayout(probe);
    MapData map;
    map.info = layout.info;
    const std::size_t width = static_cast<std::size_t>(layout.info.width);
    const std::size_t height = static_cast<std::size_t>(layout.info.height);
    const std::size_t nodes = width * height;

    const std::uint64_t size = source.size();
    // Each block's header is looked for where the block before it ends, and else at the other
    // of its two possible places: where it stands in a well-formed file, or two bytes after. The
    // known damaged variant has its header two bytes late and block 0 two bytes short, so that
    // block 0 stands two bytes late and every later block at its usual place.
    std::uint64_t position = layout.blocksStart;
    std::uint64_t usual = HeaderBytes; // where the block stands in a well-formed file
    for (int block = 0; block < BlockCount; ++block) {
        const std::string name = "Block " + std::to_string(block);
        char headerBytes[BlockHeaderBytes];
        const auto hasHeaderAt = [&](std::uint64_t at) {
            if (size < at || size - at < BlockHeaderBytes)
                return false;
            source.read(at, BlockHeaderBytes, headerBytes);
            return u16(std::string_view(headerBytes, BlockHeaderBytes), 0) == BlockId;
        };
        const std::uint64_t elsewhere = position == usual ? usual + Shift : usual;
        if (!hasHeaderAt(position)) {
            if (!hasHeaderAt(elsewhere)) {
                if (size - position < BlockHeaderBytes)
                    damaged(name + " ist abgeschnitten");
                damaged(name + " hat nicht die Kennung 0x2710");
            }
            position = elsewhere;
        }
        const std::string_view header(headerBytes, BlockHeaderBytes);
        const std::uint16_t blockWidth = u16(header, 6);
        const std::uint16_t blockHeight = u16(header, 8);
        const bool used = u16(header, 10) != 0;
        const std::uint32_t length = u32(header, 12);
        position += BlockHeaderBytes;
        if (used && (blockWidth != width || blockHeight != height))
            damaged(name + " hat die Größe " + sizeText(blockWidth, blockHeight) + " statt " +
                    sizeText(width, height));
        // An empty block may still carry its bytes; either way the length says how many.
        if (length != nodes && (used || length != 0))
            damaged(name + " meldet " + std::to_string(length) + " Bytes statt " +
                    std::to_string(nodes));
        if (size - position < length)
            damaged(name + " ist abgeschnitten");
        if (!used && (block == TerrainUp || block == TerrainDown))
            damaged(name + " (Gelände) ist leer");
        std::vector<std::uint8_t>* into = nullptr;
        switch (block) {
        case TerrainUp:
            into = &map.terrainUp;
            break;
        case TerrainDown:
            into = &map.terrainDown;
            break;
        case Objects:
            into = &map.objects;
            break;
        case Shading:
            into = &map.shading;
            break;
        default:
            break;
        }
        if (used && into) {
            into->resize(length);
            source.read(position, length, reinterpret_cast<char*>(into->data()));
        }
        position += length;
        usual += BlockHeaderBytes + length;
    }
    return map;
}

} // namespace

MapData readMap(std::string_view bytes)
{
    MemorySource source(bytes);
    return readBlocks(source);
}

MapData readMapFile(const std::string& utf8Path)
{
    InputFile file(utf8Path, "Karte");
    FileSource source(file);
    return readBlocks(source);
}

} // namespace tavrolin::preview
