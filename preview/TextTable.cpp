/*
 * Decodes the game's text tables: the constructor checks the header and fixes where the strings
 * begin and end, and slot later looks up one string by its offset and decodes it. Bytes without
 * the signature become a single plain text instead. slot relies on the bounds the constructor has
 * checked, so the bytes must stay as they were then.
 */
#include "preview/TextTable.h"

#include "base/Cp437.h"
#include "base/Errors.h"
#include "preview/InputFile.h"

#include <utility>

namespace tavrolin::preview {

namespace {

constexpr unsigned char SignatureLow = 0xE7;
constexpr unsigned char SignatureHigh = 0xFD;
constexpr std::size_t OffsetsStart = 10;
// DOS's end-of-file mark, which ends a plain text file.
constexpr char EndOfFile = 0x1A;

// Low byte first; the caller must have made sure that both bytes exist.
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
            // The test above is unsigned so that code page 437's bytes from 0x80 up, negative
            // where char is signed, are kept.
            visible += byte;
        }
    }
    std::string cleaned;
    cleaned.reserve(visible.size());
    for (std::size_t i = 0; i < visible.size(); ++i) {
        // Pairs are taken from the left: "@@@" gives a line break and one "@".
        if (visible[i] == '@' && i + 1 < visible.size() && visible[i + 1] == '@') {
            cleaned += '\n';
            ++i;
        } else {
            cleaned += visible[i];
        }
    }
    return cp437ToUtf8(cleaned);
}

TextTable::TextTable(std::string bytes) : m_bytes(std::move(bytes))
{
    // The view is taken of the member, since the parameter has been moved from.
    const std::string_view all = m_bytes;
    if (all.size() < 2 || static_cast<unsigned char>(all[0]) != SignatureLow ||
        static_cast<unsigned char>(all[1]) != SignatureHigh) {
        m_plain = true;
        m_count = 1;
        return;
    }
    if (all.size() < OffsetsStart)
        damaged("der Kopf ist abgeschnitten");
    m_count = u16(all, 2);
    m_hasStrings = u16(all, 4) != 0;
    const std::uint32_t stringBytes = u32(all, 6);
    // The strings follow the list of four-byte offsets: 3 entries make them start at 10 + 12 = 22.
    m_stringsStart = OffsetsStart + 4 * m_count;
    if (all.size() < m_stringsStart)
        damaged("die Liste der " + std::to_string(m_count) + " Einträge ist abgeschnitten");
    // The strings end where the block says, or with the file (0, or a block longer than it).
    m_stringsEnd = all.size();
    // Comparing with the rest of the file avoids a sum that could overflow.
    if (stringBytes != 0 && stringBytes < all.size() - m_stringsStart)
        m_stringsEnd = m_stringsStart + stringBytes;
}

std::string TextTable::slot(std::size_t index) const
{
    const std::string_view all = m_bytes;
    std::string_view text;
    if (m_plain) {
        if (index != 0)
            return {};
        text = all.substr(0, all.find(EndOfFile));
    } else {
        if (index >= m_count || !m_hasStrings)
            return {};
        const std::uint32_t offset = u32(all, OffsetsStart + 4 * index);
        if (offset == 0)
            return {};
        // Offsets count from the end of the header: with 3 entries, offset 12 names byte 22, the
        // first string byte.
        const std::size_t start = OffsetsStart + static_cast<std::size_t>(offset);
        if (offset >= all.size() || start < m_stringsStart || start >= m_stringsEnd)
            return {};
        const std::string_view rest = all.substr(start, m_stringsEnd - start);
        // A string without a closing zero runs to the end of the strings.
        text = rest.substr(0, rest.find('\0'));
    }
    if (text.size() <= MaxSlotBytes)
        return decodeGameText(text);
    return decodeGameText(text.substr(0, MaxSlotBytes)) + "…";
}

TextTable readTextTable(std::string_view bytes)
{
    return TextTable(std::string(bytes));
}

TextTable readTextTableFile(const std::string& utf8Path)
{
    return TextTable(readSmallFile(utf8Path, "Text", MaxTextFileBytes));
}

} // namespace tavrolin::preview
