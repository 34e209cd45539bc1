#include "install/FileSystem.h"

#include "base/Errors.h"
#include "base/HomeFolder.h"
#include "base/PlatformFile.h"

#include <filesystem>
#include <optional>
#include <system_error>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#endif

namespace tavrolin::install {

namespace {

namespace fs = std::filesystem;

#ifdef _WIN32
constexpr char Separator = '\\';
#else
constexpr char Separator = '/';
#endif

fs::path toPath(std::string_view utf8)
{
    return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string toText(const fs::path& path)
{
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

#ifndef _WIN32

// Decodes one UTF-8 sequence at position; a byte that starts no valid sequence stands for itself,
// shifted out of the range of code points so that it only ever matches the same byte.
char32_t decodeAt(std::string_view text, size_t& position)
{
    const auto byte = static_cast<unsigned char>(text[position]);
    const auto continuation = [&](size_t offset) -> int {
        if (position + offset >= text.size())
            return -1;
        const auto next = static_cast<unsigned char>(text[position + offset]);
        return (next & 0xC0) == 0x80 ? (next & 0x3F) : -1;
    };
    if (byte < 0x80) {
        ++position;
        return byte;
    }
    int length = 0;
    char32_t value = 0;
    if ((byte & 0xE0) == 0xC0) {
        length = 2;
        value = byte & 0x1F;
    } else if ((byte & 0xF0) == 0xE0) {
        length = 3;
        value = byte & 0x0F;
    } else if ((byte & 0xF8) == 0xF0) {
        length = 4;
        value = byte & 0x07;
    }
    for (int offset = 1; offset < length; ++offset) {
        const int bits = continuation(static_cast<size_t>(offset));
        if (bits < 0) {
            length = 0;
            break;
        }
        value = (value << 6) | static_cast<char32_t>(bits);
    }
    if (length == 0) {
        ++position;
        return 0x110000 + byte;
    }
    position += static_cast<size_t>(length);
    return value;
}

// Folds the letters of the Windows-1252 character set to lower case, as a Windows file system
// compares them; other characters stay as they are.
char32_t foldLetter(char32_t c)
{
    if (c >= U'A' && c <= U'Z')
        return c + 0x20;
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7)
        return c + 0x20;
    switch (c) {
    case 0x152: // Œ
    case 0x160: // Š
    case 0x17D: // Ž
        return c + 1;
    case 0x178: // Ÿ
        return 0xFF;
    default:
        return c;
    }
}

std::u32string foldCase(std::string_view name)
{
    std::u32string folded;
    for (size_t position = 0; position < name.size();)
        folded.push_back(foldLetter(decodeAt(name, position)));
    return folded;
}

bool entryExists(const std::string& path)
{
    std::error_code ignored;
    return fs::exists(fs::symlink_status(toPath(path), ignored));
}

// The name of an entry of folder that equals name without regard to case. Of several, the first
// in byte order wins, so that the choice does not depend on the order of the directory listing.
std::optional<std::string> findInOtherCase(const std::string& folder, std::string_view name)
{
    const std::u32string wanted = foldCase(name);
    std::optional<std::string> found;
    std::error_code error;
    fs::directory_iterator entries(toPath(folder.empty() ? "." : folder), error);
    for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
        std::string candidate = toText(entries->path().filename());
        if (foldCase(candidate) == wanted && (!found || candidate < *found))
            found = std::move(candidate);
    }
    return found;
}

#endif

} // namespace

#ifdef _WIN32

std::string resolvePath(std::string_view path)
{
    // The file system compares names without regard to case itself.
    return std::string(path);
}

#else

std::string resolvePath(std::string_view path)
{
    std::string resolved = !path.empty() && path.front() == Separator ? "/" : "";
    // Once a component is missing nothing below it can exist, so the rest keeps its case.
    bool searching = true;
    size_t start = 0;
    while (start < path.size()) {
        size_t end = path.find(Separator, start);
        if (end == std::string_view::npos)
            end = path.size();
        const std::string_view component = path.substr(start, end - start);
        start = end + 1;
        if (component.empty())
            continue; // a doubled separator names the same entry as a single one

        const std::string parent = resolved;
        if (!resolved.empty() && resolved.back() != Separator)
            resolved += Separator;
        const size_t componentStart = resolved.size();
        resolved += component;
        if (!searching || component == "." || component == "..")
            continue;
        if (entryExists(resolved))
            continue;
        if (auto other = findInOtherCase(parent, component)) {
            resolved.replace(componentStart, std::string::npos, *other);
        } else {
            searching = false;
        }
    }
    if (!path.empty() && path.back() == Separator && !resolved.empty() &&
        resolved.back() != Separator)
        resolved += Separator;
    return resolved;
}

#endif

std::string joinPath(std::string_view folder, std::string_view relativeWithBackslashes)
{
    // A folder as the user typed or stored it: "~" at its start is the home folder.
    std::string joined = expandHome(std::string(folder));
    for (const char c : relativeWithBackslashes)
        joined += c == '\\' ? Separator : c;
    return joined;
}

#ifdef _WIN32

// Through the wide functions in the form that takes any length: the C runtime's status call
// behind std::filesystem refuses that form, and the plain one fails beyond MAX_PATH.
DWORD attributesOf(std::string_view path)
{
    return GetFileAttributesW(platform_file::systemPathFromUtf8(path).c_str());
}

bool folderExists(std::string_view path)
{
    if (path.empty())
        return false;
    const DWORD attributes = attributesOf(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool fileExists(std::string_view path)
{
    if (path.empty())
        return false;
    const DWORD attributes = attributesOf(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

void createFolder(std::string_view path)
{
    std::error_code error = std::make_error_code(std::errc::no_such_file_or_directory);
    if (!path.empty()) {
        if (CreateDirectoryW(platform_file::systemPathFromUtf8(path).c_str(), nullptr))
            return;
        error = std::error_code(static_cast<int>(GetLastError()), std::system_category());
    }
    throw IoFailure("Ordner " + std::string(path) + " anlegen", error);
}

#else

bool folderExists(std::string_view path)
{
    if (path.empty())
        return false;
    std::error_code ignored;
    return fs::is_directory(toPath(resolvePath(path)), ignored);
}

bool fileExists(std::string_view path)
{
    if (path.empty())
        return false;
    std::error_code ignored;
    const auto status = fs::status(toPath(resolvePath(path)), ignored);
    return fs::exists(status) && !fs::is_directory(status);
}

void createFolder(std::string_view path)
{
    std::error_code error;
    if (!path.empty() && fs::create_directory(toPath(resolvePath(path)), error))
        return;
    if (!error)
        error = std::make_error_code(path.empty() ? std::errc::no_such_file_or_directory
                                                  : std::errc::file_exists);
    throw IoFailure("Ordner " + std::string(path) + " anlegen", error);
}

#endif

bool tryCreateFolder(std::string_view path) noexcept
{
    try {
        createFolder(path);
        return true;
    } catch (...) {
        // A level that exists already or cannot be made is passed over.
        return false;
    }
}

void setWorkingFolder(std::string_view path)
{
    std::error_code error;
    if (path.empty())
        error = std::make_error_code(std::errc::no_such_file_or_directory);
    else
        fs::current_path(toPath(resolvePath(path)), error);
    if (error)
        throw IoFailure("Arbeitsordner " + std::string(path) + " setzen", error);
}

std::string workingFolder()
{
    std::error_code error;
    const fs::path current = fs::current_path(error);
    if (error)
        throw IoFailure("Arbeitsordner lesen", error);
    return toText(current);
}

} // namespace tavrolin::install
