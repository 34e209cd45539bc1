#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrolin::gamefinder {

// Looks for one text value in Wine's text registry format ("WINE REGISTRY Version 2", as in a
// prefix's system.reg), fed piece by piece, and stops as soon as the answer is settled.
//
// The keys are given in order of preference, relative to the file's root and with single
// backslashes ("Software\\BLUE_BYTE\\SETTLERS2"). Key and value names compare without case. A
// file that declares "#arch=win32" has no 32-bit view of its own, so keys below
// "Software\\Wow6432Node" are not looked for there. Strings follow Wine's escapes (\\ \" \n and
// the other C letters, octal, \x with one to four hex digits); a file byte above 127 stands for
// the character of that number, as Wine reads it. Text values are "..." and str(1):/str(2):, or
// hex(1):/hex(2): with UTF-16 data and continued lines; the text ends at its first zero.
// Anything else (dword:, hex:, other types, malformed or overlong lines, a missing header) gives
// no value.
class WineRegistryScanner {
public:
    WineRegistryScanner(const std::vector<std::string>& keyPaths, std::string_view valueName);

    // Takes the next piece of the file. Returns false once no more input can change the answer.
    bool feed(std::string_view piece);
    // Ends the input and returns the value as UTF-8, or nothing.
    std::optional<std::string> finish();

    // Lines longer than this are skipped unread.
    static constexpr std::size_t MaxLineLength = 64 * 1024;

private:
    void processLine(std::string_view line);
    void processHeaderLine(std::string_view line);
    void skipOverlongLine(char first);
    // Moves position to the next line start with "[" in piece and returns true; else consumes
    // the piece and returns false.
    bool skipToSectionStart(std::string_view piece, std::size_t& position);
    void processSectionStart(std::string_view line);
    void processValueLine(std::string_view line);
    void endSection();

    std::vector<std::u16string> m_keys;
    std::vector<bool> m_keyActive;
    std::vector<bool> m_keySeen;
    std::u16string m_valueName;

    enum class Stage { Header, Preamble, Body, Done } m_stage = Stage::Header;
    int m_currentKey = -1; // the wanted key whose section is being read, or -1
    std::optional<std::string> m_currentValue;
    int m_bestKey = -1;
    std::optional<std::string> m_bestValue;

    std::string m_partial;     // an incomplete line carried over to the next piece
    bool m_partialOverlong = false;
    char m_overlongFirst = 0;  // first byte of the overlong line being skipped
    std::string m_continued;   // a value line continued by a trailing backslash
    bool m_skippingLine = false; // the next piece goes on with a line that does not matter
};

// Identity of a file as the cache of the lookup compares it.
struct FileStamp {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t modifiedNanoseconds = 0;
    bool operator==(const FileStamp&) const = default;
};

// The stamp of the file at path, following links; nothing when it cannot be read.
std::optional<FileStamp> stampOf(const std::string& path);

struct RegistryFileRead {
    std::optional<std::string> value; // the value, or nothing
    std::optional<FileStamp> stamp;   // the file read, unless it changed during the read
};

// Reads a registry file as a stream through the scanner, stopping at the key. A file that is no
// regular file, larger than MaxRegistryFileSize, unreadable, or changed while it was read gives
// no value (and, for the last, no stamp). afterFirstPiece, when given, runs once after the
// first piece was read (a test seam for changes during the read).
RegistryFileRead readWineRegistryFile(const std::string& path,
                                      const std::vector<std::string>& keyPaths,
                                      std::string_view valueName,
                                      const std::function<void()>& afterFirstPiece = {});

inline constexpr std::uint64_t MaxRegistryFileSize = 256ull * 1024 * 1024;

} // namespace tavrolin::gamefinder
