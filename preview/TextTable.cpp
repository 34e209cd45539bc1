#include "preview/TextTable.h"

#include "base/Cp437.h"
#include "base/Errors.h"
#include "preview/InputFile.h"

namespace tavrolin::preview {

namespace {

constexpr unsigned char SignatureLow = 0xE7;
constexpr unsigned char SignatureHigh = 0xFD;
constexpr std::size_t OffsetsStart = 10;
// DOS's end-of-file mark, which ends a plain text file.
constexpr char EndOfFile = 0x1A;

std::uint32_t u16(std::string_view bytes, std::size_t offset)
{
    return static_cast<unsigned char>(bytes[offset]) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[offset + 1])) << 8;
}

std::uint32_t u32(std::string_view bytes, std::size_t offset)
{
    return u16(bytes, offset) | u16(bytes, offset + 2) << 16;
}

[[noreturn]] void damaged(const std::string& reason)
{
    throw Error("Text beschädigt: " + reason);
}

} // namespace

std::string TextTable::slot(std::size_t index) const
{
    return index < slotTexts.size() ? slotTexts[index] : std::string();
}

std::string decodeGameText(std::string_view bytes)
{
    // Control characters go first, so that "@@" is found also where one stood between.
    std::string visible;
    visible.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char byte = bytes[i];
        if (byte == '\r') {
            if (i + 1 < bytes.size() && bytes[i + 1] == '\n')
                ++i;
            visible += '\n';
        } else if (byte == '\n' || byte == '\t' || static_cast<unsigned char>(byte) >= 0x20) {
            visible += byte;
        }
    }
    std::string cleaned;
    cleaned.reserve(visible.size());
    for (std::size_t i = 0; i < visible.size(); ++i) {
        if (visible[i] == '@' && i + 1 < visible.size() && visible[i + 1] == '@') {
            cleaned += '\n';
            ++i;
        } else {
            cleaned += visible[i];
        }
    }
    return cp437ToUtf8(cleaned);
}

TextTable readTextTable(std::string_view bytes)
{
    TextTable table;
    if (bytes.size() < 2 || static_cast<unsigned char>(bytes[0]) != SignatureLow ||
        static_cast<unsigned char>(bytes[1]) != SignatureHigh) {
        table.slotTexts.push_back(decodeGameText(bytes.substr(0, bytes.find(EndOfFile))));
        return table;
    }
    if (bytes.size() < OffsetsStart)
        damaged("der Kopf ist abgeschnitten");
    const std::size_t count = u16(bytes, 2);
    const bool hasStrings = u16(bytes, 4) != 0;
    const std::uint32_t stringBytes = u32(bytes, 6);
    const std::size_t stringsStart = OffsetsStart + 4 * count;
    if (bytes.size() < stringsStart)
        damaged("die Liste der " + std::to_string(count) + " Einträge ist abgeschnitten");
    // The strings end where the block says, or with the file (0, or a block longer than it).
    std::size_t stringsEnd = bytes.size();
    if (stringBytes != 0 && stringBytes < bytes.size() - stringsStart)
        stringsEnd = stringsStart + stringBytes;

    table.slotTexts.resize(count);
    if (!hasStrings)
        return table;
    for (std::size_t slot = 0; slot < count; ++slot) {
        const std::uint32_t offset = u32(bytes, OffsetsStart + 4 * slot);
        if (offset == 0)
            continue;
        const std::size_t start = OffsetsStart + static_cast<std::size_t>(offset);
        if (offset >= bytes.size() || start < stringsStart || start >= stringsEnd)
            continue;
        const std::string_view rest = bytes.substr(start, stringsEnd - start);
        table.slotTexts[slot] = decodeGameText(rest.substr(0, rest.find('\0')));
    }
    return table;
}

TextTable readTextTableFile(const std::string& utf8Path)
{
    return readTextTable(readSmallFile(utf8Path, "Text", MaxTextFileBytes));
}

} // namespace tavrolin::preview
