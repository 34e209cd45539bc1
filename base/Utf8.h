#pragma once

#include <string_view>

namespace tavrolin {

// Decodes one UTF-8 sequence at position and advances past it. Returns -1 for a malformed
// sequence (stray continuation byte, truncated, overlong, surrogate, beyond U+10FFFF), then
// advancing by one byte only.
long decodeUtf8(std::string_view text, size_t& position);

// Whether the bytes are UTF-8 throughout.
bool isValidUtf8(std::string_view text);

} // namespace tavrolin
