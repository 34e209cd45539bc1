/*
 * Reads pieces of a regular file by offset, kept within the size measured when it was opened. Both
 * read and readSmallFile end in readInto, which cuts the range, seeks and checks for errors.
 */
#include "preview/InputFile.h"

#include "base/Errors.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace tavrolin::preview {

namespace {

std::filesystem::path toPath(const std::string& utf8)
{
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

} // namespace

InputFile::InputFile(const std::string& utf8Path, const std::string& kind) : m_kind(kind)
{
    const std::filesystem::path path = toPath(utf8Path);
    std::error_code error;
    // A missing path also yields false here, so it gets the same message as a folder or a device.
    if (!std::filesystem::is_regular_file(path, error))
        throw Error(m_kind + " nicht lesbar: keine gewöhnliche Datei");
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error)
        throw Error(m_kind + " nicht lesbar");
    m_stream.open(path, std::ios::binary);
    if (!m_stream)
        throw Error(m_kind + " nicht lesbar");
    m_size = size;
}

std::string InputFile::read(std::uint64_t offset, std::size_t length)
{
    if (offset >= m_size)
        return {};
    // Sized by what the file can still hold, so a huge length allocates no more than that: size
    // 100, offset 90 and length 50 give 10 bytes.
    std::string bytes(static_cast<std::size_t>(std::min<std::uint64_t>(length, m_size - offset)),
                      '\0');
    bytes.resize(readInto(offset, bytes.data(), bytes.size()));
    return bytes;
}

std::size_t InputFile::readInto(std::uint64_t offset, char* into, std::size_t length)
{
    if (offset >= m_size)
        return 0;
    // The difference cannot wrap, since offset is below m_size here; a test on offset + length
    // could overflow.
    if (length > m_size - offset)
        length = static_cast<std::size_t>(m_size - offset);
    // An earlier short read leaves eofbit and failbit set, and with failbit set neither seekg nor
    // read would do its work.
    m_stream.clear();
    m_stream.seekg(static_cast<std::streamoff>(offset));
    m_stream.read(into, static_cast<std::streamsize>(length));
    // A file that shrank since it was opened reads short: what arrived is what it holds.
    if (m_stream.bad())
        throw Error(m_kind + " nicht lesbar");
    return static_cast<std::size_t>(m_stream.gcount());
}

std::string readSmallFile(const std::string& utf8Path, const std::string& kind,
                          std::uint64_t maxBytes)
{
    InputFile file(utf8Path, kind);
    if (file.size() > maxBytes)
        throw Error(kind + " beschädigt: die Datei ist mit " + std::to_string(file.size()) +
                    " Bytes zu groß");
    return file.read(0, static_cast<std::size_t>(file.size()));
}

} // namespace tavrolin::preview
