#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tavrolin::preview {

// The strings of a text table (MISS_00N.GER, ONGAME.GER and the like). A file without the
// table's signature is one plain text: the table's only slot.
//
// A slot is decoded only when asked for, and only its first MaxSlotBytes: a table may hold
// 65,535 slots that all name one long string, and a letter may run to megabytes without a line
// break. What the table keeps is its file's bytes.
class TextTable {
public:
    // Throws tavrolin::Error "Text beschädigt: <reason>" when the table's header or its list of
    // offsets is cut off. An offset off the strings (past the end, into the header) is an empty
    // slot.
    explicit TextTable(std::string bytes);

    std::size_t slotCount() const { return m_count; }
    // The slot's text, UTF-8 with each "@@" made a line break; empty for an empty slot or one the
    // table does not have. A string longer than MaxSlotBytes is cut there and ends in "…".
    std::string slot(std::size_t index) const;

private:
    std::string m_bytes;
    bool m_plain = false;
    std::size_t m_count = 0;
    bool m_hasStrings = false;
    std::size_t m_stringsStart = 0;
    std::size_t m_stringsEnd = 0;
};

// The most bytes of one string that a slot decodes: far more than any letter of the game, which
// fills a few screens, and little enough that a window shows it at once.
inline constexpr std::size_t MaxSlotBytes = 64 << 10;

// A string of the game decoded: code page 437 to UTF-8, "@@" and CR LF to line breaks, other
// control characters dropped.
std::string decodeGameText(std::string_view bytes);

// The table in bytes, which it copies; throws as the constructor does.
TextTable readTextTable(std::string_view bytes);
// The same from a file; throws "Text nicht lesbar" when it cannot be read, and refuses a file
// larger than MaxTextFileBytes.
inline constexpr std::uint64_t MaxTextFileBytes = 16 << 20;
TextTable readTextTableFile(const std::string& utf8Path);

} // namespace tavrolin::preview
