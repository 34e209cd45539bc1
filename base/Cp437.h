#pragma once

#include <string>
#include <string_view>

namespace tavrolin {

// Code page 437 (the DOS code page the game's texts are written in) -> UTF-8. Every byte maps to
// one code point; the bytes below 0x80 are ASCII, control characters included, so that a reader
// still sees its line ends.
std::string cp437ToUtf8(std::string_view bytes);
void appendCp437AsUtf8(std::string& out, std::string_view bytes);

} // namespace tavrolin
