#include "base/Windows1252.h"

#include "base/Utf8.h"

#include <array>
#include <cstdint>

namespace tavrolin {

namespace {

// Code points of the bytes 0x80 to 0x9F. The five bytes the code page leaves undefined keep
// the C1 control of the same number, so that every byte survives a round trip.
constexpr std::array<char32_t, 32> kHighControlRange = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, // 0x80-0x87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, // 0x88-0x8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 0x90-0x97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178, // 0x98-0x9F
};

char32_t codePointOf(unsigned char byte)
{
    if (byte >= 0x80 && byte <= 0x9F)
        return kHighControlRange[byte - 0x80];
    return byte;
}

// The byte for a code point, or -1 when the code page has none.
int byteOf(char32_t codePoint)
{
    if (codePoint < 0x80 || (codePoint >= 0xA0 && codePoint <= 0xFF))
        return static_cast<int>(codePoint);
    for (size_t offset = 0; offset < kHighControlRange.size(); ++offset) {
        if (kHighControlRange[offset] == codePoint)
            return static_cast<int>(0x80 + offset);
    }
    return -1;
}

void appendUtf8(std::string& out, char32_t codePoint)
{
    if (codePoint < 0x80) {
        out += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        out += static_cast<char>(0xC0 | (codePoint >> 6));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        // Every code point of the table lies in the Basic Multilingual Plane.
        out += static_cast<char>(0xE0 | (codePoint >> 12));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
}

// Length of the leading run of ASCII bytes, which both conversions copy unchanged.
size_t asciiPrefixLength(std::string_view text)
{
    size_t length = 0;
    while (length < text.size() && static_cast<unsigned char>(text[length]) < 0x80)
        ++length;
    return length;
}

} // namespace

void appendWindows1252AsUtf8(std::string& out, std::string_view bytes)
{
    const size_t ascii = asciiPrefixLength(bytes);
    out.append(bytes.substr(0, ascii));
    for (const char byte : bytes.substr(ascii))
        appendUtf8(out, codePointOf(static_cast<unsigned char>(byte)));
}

void appendUtf8AsWindows1252(std::string& out, std::string_view text, bool* encodable)
{
    size_t position = asciiPrefixLength(text);
    out.append(text.substr(0, position));
    bool allEncoded = true;
    while (position < text.size()) {
        const long codePoint = decodeUtf8(text, position);
        const int byte = codePoint < 0 ? -1 : byteOf(static_cast<char32_t>(codePoint));
        if (byte < 0) {
            out += '?';
            allEncoded = false;
        } else {
            out += static_cast<char>(byte);
        }
    }
    if (encodable)
        *encodable = allEncoded;
}

std::string windows1252ToUtf8(std::string_view bytes)
{
    // Sized exactly, so that a text kept for long (a catalogue node's) wastes no memory.
    size_t length = 0;
    for (const char byte : bytes) {
        const char32_t codePoint = codePointOf(static_cast<unsigned char>(byte));
        length += codePoint < 0x80 ? 1 : codePoint < 0x800 ? 2 : 3;
    }
    std::string text;
    text.reserve(length);
    appendWindows1252AsUtf8(text, bytes);
    return text;
}

std::string utf8ToWindows1252(std::string_view text, bool* encodable)
{
    std::string bytes;
    bytes.reserve(text.size());
    appendUtf8AsWindows1252(bytes, text, encodable);
    return bytes;
}

bool isWindows1252Encodable(std::string_view utf8Text)
{
    bool encodable = true;
    utf8ToWindows1252(utf8Text, &encodable);
    return encodable;
}

} // namespace tavrolin
