#pragma once

// UTF-8, the text of every layer of the program, and UTF-16, the text of Windows' wide
// functions (the registry, the console, the command line). Windows only.
#ifdef _WIN32

#include <optional>
#include <string>
#include <string_view>

namespace tavrolin {

// The UTF-16 form of UTF-8 text, zero characters included; nullopt for bytes that are no valid
// UTF-8, which a replacement character would turn into another name or path.
std::optional<std::wstring> wideFromUtf8(std::string_view utf8);
// The UTF-8 form of UTF-16 text, zero characters included; a lone surrogate becomes U+FFFD.
std::string utf8FromWide(std::wstring_view wide);

} // namespace tavrolin

#endif
