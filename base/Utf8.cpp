/*
 * Decodes UTF-8 by hand, one sequence per call, and validates a text by decoding it to its end;
 * the caller's position is the only state carried between calls, and it must lie inside the text
 * on entry.
 */
#include "base/Utf8.h"

namespace tavrolin {

long decodeUtf8(std::string_view text, size_t& position)
{
    const auto lead = static_cast<unsigned char>(text[position]);
    if (lead < 0x80) {
        ++position;
        return lead;
    }
    int length = 0;
    char32_t codePoint = 0;
    // The least value that needs this many bytes; C0 80 decodes to 0, below 0x80, and is refused
    // as overlong.
    char32_t smallest = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        codePoint = lead & 0x1F;
        smallest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        codePoint = lead & 0x0F;
        smallest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        codePoint = lead & 0x07;
        smallest = 0x10000;
    } else {
        ++position;
        return -1;
    }
    if (position + static_cast<size_t>(length) > text.size()) {
        ++position;
        return -1;
    }
    for (int offset = 1; offset < length; ++offset) {
        const auto next = static_cast<unsigned char>(text[position + static_cast<size_t>(offset)]);
        if ((next & 0xC0) != 0x80) {
            ++position;
            return -1;
        }
        // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
        codePoint = (codePoint << 6) | (next & 0x3F);
    }
    if (codePoint < smallest || codePoint > 0x10FFFF ||
        (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
        ++position;
        return -1;
    }
    position += static_cast<size_t>(length);
    return static_cast<long>(codePoint);
}

bool isValidUtf8(std::string_view text)
{
    for (size_t position = 0; position < text.size();) {
        if (decodeUtf8(text, position) < 0)
            return false;
    }
    return true;
}

} // namespace tavrolin
