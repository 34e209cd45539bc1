/*
 * Undoes a wrong code page reading of an archived name by running it backwards and testing the
 * result. nameAsStored turns the letters back into single bytes, through the table here or through
 * utf8ToWindows1252. It accepts those bytes as the name only if they form UTF-8 that goes beyond
 * ASCII. Any failure on the way leads to the name as it was passed in.
 */
#include "archive/StoredName.h"

#include "base/Utf8.h"
#include "base/Windows1252.h"

#include <algorithm>
#include <array>
#include <optional>

namespace tavrolin::archive_names {

namespace {

// Code points of the bytes 0x80 to 0xFF of DOS code page 850.
constexpr std::array<char16_t, 128> kCp850UpperHalf = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, // 0x80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5, // 0x88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, // 0x90
    0x00FF, 0x00D6, 0x00DC, 0x00F8, 0x00A3, 0x00D8, 0x00D7, 0x0192, // 0x98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, // 0xA0
    0x00BF, 0x00AE, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, // 0xA8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00C1, 0x00C2, 0x00C0, // 0xB0
    0x00A9, 0x2563, 0x2551, 0x2557, 0x255D, 0x00A2, 0x00A5, 0x2510, // 0xB8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x00E3, 0x00C3, // 0xC0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x00A4, // 0xC8
    0x00F0, 0x00D0, 0x00CA, 0x00CB, 0x00C8, 0x0131, 0x00CD, 0x00CE, // 0xD0
    0x00CF, 0x2518, 0x250C, 0x2588, 0x2584, 0x00A6, 0x00CC, 0x2580, // 0xD8
    0x00D3, 0x00DF, 0x00D4, 0x00D2, 0x00F5, 0x00D5, 0x00B5, 0x00FE, // 0xE0
    0x00DE, 0x00DA, 0x00DB, 0x00D9, 0x00FD, 0x00DD, 0x00AF, 0x00B4, // 0xE8
    0x00AD, 0x00B1, 0x2017, 0x00BE, 0x00B6, 0x00A7, 0x00F7, 0x00B8, // 0xF0
    0x00B0, 0x00A8, 0x00B7, 0x00B9, 0x00B3, 0x00B2, 0x25A0, 0x00A0, // 0xF8
};

// Plain ASCII is valid UTF-8 too but tells nothing about the encoding, so at least one byte from
// 0x80 up is required. The cast matters where char is signed: 0xC3 would compare as negative.
bool isUtf8BeyondAscii(std::string_view bytes)
{
    return isValidUtf8(bytes) && std::any_of(bytes.begin(), bytes.end(), [](char byte) {
               return static_cast<unsigned char>(byte) >= 0x80;
           });
}

// The name back in code page 850; nullopt where a letter has no byte there.
std::optional<std::string> cp850Bytes(std::string_view utf8Name)
{
    std::string bytes;
    // The loop has no step of its own; it relies on decodeUtf8 to move position on.
    for (size_t position = 0; position < utf8Name.size();) {
        const long codePoint = decodeUtf8(utf8Name, position);
        if (codePoint < 0)
            return std::nullopt;
        if (codePoint < 0x80) {
            bytes += static_cast<char>(codePoint);
            continue;
        }
        const auto found = std::find(kCp850UpperHalf.begin(), kCp850UpperHalf.end(),
                                     static_cast<char16_t>(codePoint));
        if (found == kCp850UpperHalf.end())
            return std::nullopt;
        // The index is the byte's distance from 0x80: U+251C at index 0x43 gives 0xC3 and U+255D
        // at 0x3C gives 0xBC, together the UTF-8 of "ü".
        bytes += static_cast<char>(0x80 + (found - kCp850UpperHalf.begin()));
    }
    return bytes;
}

} // namespace

std::string nameAsStored(std::string_view nameAsRead, UndeclaredReading reading)
{
    std::optional<std::string> bytes;
    if (reading == UndeclaredReading::DosCodePage850) {
        bytes = cp850Bytes(nameAsRead);
    } else {
        bool encodable = true;
        bytes = utf8ToWindows1252(nameAsRead, &encodable);
        if (!encodable)
            bytes.reset();
    }
    // A true DOS "ü" goes back to a lone 0x81, which is not valid UTF-8, so such a name stays.
    if (bytes && isUtf8BeyondAscii(*bytes))
        return *bytes;
    return std::string(nameAsRead);
}

} // namespace tavrolin::archive_names
