#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tavrolin::preview {

// The strings of a text table (MISS_00N.GER, ONGAME.GER and the like), UTF-8 with each "@@" made
// a line break. An empty string is an empty slot. A file without the table's signature is one
// plain text: the table's only slot.
struct TextTable {
    // One text per slot; not named "slots", which Qt takes for a keyword.
    std::vector<std::string> slotTexts;

    // The slot's text; empty for an empty slot or one the table does not have.
    std::string slot(std::size_t index) const;
};

// A string of the game decoded: code page 437 to UTF-8, "@@" and CR LF to line breaks, other
// control characters dropped.
std::string decodeGameText(std::string_view bytes);

// Throws tavrolin::Error "Text beschädigt: <reason>" when the table's header or its list of
// offsets is cut off. An offset off the strings (past the end, into the header) is an empty slot.
TextTable readTextTable(std::string_view bytes);
// The same from a file; throws "Text nicht lesbar" when it cannot be read, and refuses a file
// larger than MaxTextFileBytes.
inline constexpr std::uint64_t MaxTextFileBytes = 16 << 20;
TextTable readTextTableFile(const std::string& utf8Path);

} // namespace tavrolin::preview
