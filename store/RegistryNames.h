#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrolin {

// The registry's limits on names: characters per key name, and characters of a sub-path string
// handed to open or create (the limit of the registry's 8-bit functions).
inline constexpr std::size_t MaxKeyNameLength = 255;
inline constexpr std::size_t MaxSubPathLength = 260;
inline constexpr std::size_t MaxValueNameLength = 16383;

// The form under which the registry compares names: every character mapped on its own to its
// upper case (é = É, σ = ς = Σ), with no multi-character folding (ß stays ß). Covers ASCII,
// Latin-1, Latin Extended-A, Greek and Cyrillic; other characters stay as they are. Bytes that
// are no valid UTF-8 pass through unchanged.
std::string foldRegistryName(std::string_view utf8Name);
bool registryNamesEqual(std::string_view left, std::string_view right);
// Orders names as the registry enumerates subkeys: by their folded form.
bool registryNameLess(std::string_view left, std::string_view right);

// Characters (code points) of UTF-8 text; each byte of a broken sequence counts as one.
std::size_t characterCount(std::string_view utf8Text);

// The part of a name before its first zero character, as the registry's C-string functions see
// it.
std::string_view upToFirstZero(std::string_view text);

// Splits a sub-path into key names as the registry does: runs of backslashes are one separator,
// trailing ones are ignored, and "." and ".." are ordinary names. Empty for an empty sub-path.
// nullopt when the registry refuses the path: a leading backslash, more than MaxSubPathLength
// characters, or a name of more than MaxKeyNameLength characters.
std::optional<std::vector<std::string>> splitKeyPath(std::string_view subPath);

} // namespace tavrolin
