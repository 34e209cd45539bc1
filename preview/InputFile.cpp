#include "preview/InputFile.h"

#include "base/Errors.h"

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
    if (length > m_size - offset)
        length = static_cast<std::size_t>(m_size - offset);
    std::string bytes(length, '\0');
    m_stream.clear();
    m_stream.seekg(static_cast<std::streamoff>(offset));
    m_stream.read(bytes.data(), static_cast<std::streamsize>(length));
    // A file that shrank since it was opened reads short: what arrived is what it holds.
    if (m_stream.bad())
        throw Error(m_kind + " nicht lesbar");
    bytes.resize(static_cast<std::size_t>(m_stream.gcount()));
    return bytes;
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
