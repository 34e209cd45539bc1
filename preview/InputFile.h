#pragma once

#include <cstdint>
#include <fstream>
#include <string>

namespace tavrolin::preview {

// A regular file of a campaign folder, opened for reading pieces of it. kind names the file in
// messages ("Karte", "Text", "Skript"). Throws tavrolin::Error "<kind> nicht lesbar" when the
// path names no regular file (a folder, a pipe or a device could block or never end) or when it
// cannot be opened.
class InputFile {
public:
    InputFile(const std::string& utf8Path, const std::string& kind);

    std::uint64_t size() const { return m_size; }
    // Up to length bytes from offset; fewer where the file ends. Throws like the constructor
    // when the read fails.
    std::string read(std::uint64_t offset, std::size_t length);
    // The same into a buffer of length bytes; returns how many arrived.
    std::size_t readInto(std::uint64_t offset, char* into, std::size_t length);

private:
    std::string m_kind;
    std::ifstream m_stream;
    std::uint64_t m_size = 0;
};

// The whole of a small file (a text or a script). A file larger than maxBytes is refused as
// "<kind> beschädigt" before anything is read, so that a download cannot make the reader take
// any amount of memory.
std::string readSmallFile(const std::string& utf8Path, const std::string& kind,
                          std::uint64_t maxBytes);

} // namespace tavrolin::preview
