#include "store/RegistryNames.h"

#include <algorithm>
#include <cstdint>

namespace tavrolin {

namespace {

// Upper case of one character for the registry's comparisons. The mapping follows the simple
// upper-case mapping of Unicode, except that no character changes its block: dotless ı, long ſ
// and the micro sign µ keep their own identity, as in the registry's own table.
char32_t upperCase(char32_t c)
{
    // Pairs where the upper case is the even code point and the lower case the odd one after it.
    const auto evenUpper = [c](char32_t first, char32_t last) {
        return c >= first && c <= last && (c - first) % 2 == 1;
    };

    if (c < 0x80)
        return (c >= U'a' && c <= U'z') ? c - 0x20 : c;
    if (c < 0x100) {
        if ((c >= 0xE0 && c <= 0xFE && c != 0xF7))
            return c - 0x20; // à…þ except ÷
        if (c == 0xFF)
            return 0x178; // ÿ → Ÿ
        return c;         // ß and µ have no single upper-case character here
    }
    if (c < 0x180) { // Latin Extended-A
        if (evenUpper(0x100, 0x12F) || evenUpper(0x132, 0x137) || evenUpper(0x14A, 0x177))
            return c - 1;
        if ((c >= 0x139 && c <= 0x148 && c % 2 == 0) || (c >= 0x179 && c <= 0x17E && c % 2 == 0))
            return c - 1; // Ĺ ĺ … Ň ň and Ź ź … Ž ž pair odd upper with even lower
        return c;
    }
    if (c >= 0x370 && c < 0x400) { // Greek and Coptic
        if (c == 0x3AC)
            return 0x386; // ά
        if (c >= 0x3AD && c <= 0x3AF)
            return c - 37; // έ ή ί
        if (c >= 0x3B1 && c <= 0x3CB && c != 0x3C2)
            return c - 32; // α…ω, ϊ ϋ
        if (c == 0x3C2)
            return 0x3A3; // final ς → Σ
        if (c == 0x3CC)
            return 0x38C; // ό
        if (c == 0x3CD || c == 0x3CE)
            return c - 63; // ύ ώ
        if (evenUpper(0x3D8, 0x3EF))
            return c - 1;
        return c;
    }
    if (c >= 0x400 && c < 0x530) { // Cyrillic and its supplement
        if (c >= 0x430 && c <= 0x44F)
            return c - 32; // а…я
        if (c >= 0x450 && c <= 0x45F)
            return c - 80; // ѐ…џ
        if (evenUpper(0x460, 0x481) || evenUpper(0x48A, 0x4BF) || evenUpper(0x4D0, 0x52F))
            return c - 1;
        if (c >= 0x4C1 && c <= 0x4CE && c % 2 == 0)
            return c - 1; // Ӂ ӂ … Ӎ ӎ pair odd upper with even lower
        if (c == 0x4CF)
            return 0x4C0; // ӏ → Ӏ
        return c;
    }
    return c;
}

// Decodes one UTF-8 sequence at position; a broken one yields nullopt and consumes one byte.
std::optional<char32_t> decode(std::string_view text, std::size_t& position)
{
    const auto byte = [&](std::size_t at) { return static_cast<std::uint8_t>(text[at]); };
    const std::uint8_t lead = byte(position);
    std::size_t length = 0;
    char32_t c = 0;
    if (lead < 0x80) {
        ++position;
        return lead;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        c = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        c = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        c = lead & 0x07;
    } else {
        ++position;
        return std::nullopt;
    }
    if (position + length > text.size()) {
        ++position;
        return std::nullopt;
    }
    for (std::size_t i = 1; i < length; ++i) {
        const std::uint8_t next = byte(position + i);
        if ((next & 0xC0) != 0x80) {
            ++position;
            return std::nullopt;
        }
        c = (c << 6) | (next & 0x3F);
    }
    // Overlong forms, surrogates and code points beyond Unicode count as broken.
    const bool overlong = (length == 3 && c < 0x800) || (length == 4 && c < 0x10000);
    if (overlong || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) {
        ++position;
        return std::nullopt;
    }
    position += length;
    return c;
}

void appendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

} // namespace

std::string foldRegistryName(std::string_view utf8Name)
{
    std::string folded;
    folded.reserve(utf8Name.size());
    std::size_t position = 0;
    while (position < utf8Name.size()) {
        const std::size_t start = position;
        if (const auto c = decode(utf8Name, position))
            appendUtf8(folded, upperCase(*c));
        else
            folded += utf8Name[start];
    }
    return folded;
}

bool registryNamesEqual(std::string_view left, std::string_view right)
{
    return foldRegistryName(left) == foldRegistryName(right);
}

bool registryNameLess(std::string_view left, std::string_view right)
{
    // UTF-8 byte order is code point order, which is the registry's order of folded names.
    return foldRegistryName(left) < foldRegistryName(right);
}

std::size_t characterCount(std::string_view utf8Text)
{
    std::size_t count = 0;
    std::size_t position = 0;
    while (position < utf8Text.size()) {
        decode(utf8Text, position);
        ++count;
    }
    return count;
}

std::string_view upToFirstZero(std::string_view text)
{
    return text.substr(0, text.find('\0'));
}

std::optional<std::vector<std::string>> splitKeyPath(std::string_view subPath)
{
    subPath = upToFirstZero(subPath);
    if (!subPath.empty() && subPath.front() == '\\')
        return std::nullopt;
    if (characterCount(subPath) > MaxSubPathLength)
        return std::nullopt;
    std::vector<std::string> names;
    std::size_t start = 0;
    while (start < subPath.size()) {
        const std::size_t end = std::min(subPath.find('\\', start), subPath.size());
        if (end > start) {
            const std::string_view name = subPath.substr(start, end - start);
            if (characterCount(name) > MaxKeyNameLength)
                return std::nullopt;
            names.emplace_back(name);
        }
        start = end + 1;
    }
    return names;
}

} // namespace tavrolin
