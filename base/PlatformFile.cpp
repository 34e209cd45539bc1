#include "base/PlatformFile.h"

#include "base/UniqueDescriptor.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tavrolin::platform_file {

namespace {

// Distinguishes the temporary files of one process; the process id tells processes apart.
std::atomic<unsigned> temporaryCounter{0};

} // namespace

std::filesystem::path pathFromUtf8(std::string_view utf8Path)
{
    return std::filesystem::path(std::u8string(utf8Path.begin(), utf8Path.end()));
}

#ifdef _WIN32

std::wstring systemPath(const std::filesystem::path& path)
{
    // CreateDirectoryW leaves room for an 8.3 file name below the new folder.
    constexpr size_t LongFrom = MAX_PATH - 12;
    const std::wstring& native = path.native();
    const auto isSeparator = [](wchar_t c) { return c == L'\\' || c == L'/'; };
    const bool network = native.size() > 2 && isSeparator(native[0]) && isSeparator(native[1]) &&
                         native[2] != L'?';
    if (native.size() < LongFrom || native.starts_with(L"\\\\?\\") ||
        (!network && !path.is_absolute()))
        return native;
    // "\\server\share\..." is normalised as the relative "server\share\...".
    const std::filesystem::path normalised =
        (network ? std::filesystem::path(native.substr(2)) : path).lexically_normal();
    std::wstring normal = normalised.native();
    std::replace(normal.begin(), normal.end(), L'/', L'\\');
    // A trailing separator names the same folder; the extended form keeps only the root's.
    while (normal.size() > 3 && normal.back() == L'\\')
        normal.pop_back();
    return (network ? L"\\\\?\\UNC\\" : L"\\\\?\\") + normal;
}

std::wstring systemPathFromUtf8(std::string_view utf8Path)
{
    return systemPath(pathFromUtf8(utf8Path));
}

namespace {

// Closes a handle when it goes out of scope.
class HandleCloser {
public:
    explicit HandleCloser(HANDLE handle) : m_handle(handle) {}
    HandleCloser(const HandleCloser&) = delete;
    HandleCloser& operator=(const HandleCloser&) = delete;
    ~HandleCloser() { CloseHandle(m_handle); }

private:
    HANDLE m_handle;
};

constexpr auto HeldFileWait = std::chrono::seconds(2);
constexpr auto HeldFileRetry = std::chrono::milliseconds(20);

} // namespace

bool retryWhileFileHeld(const std::function<bool()>& attempt, bool replacing)
{
    const auto deadline = std::chrono::steady_clock::now() + HeldFileWait;
    for (;;) {
        if (attempt())
            return true;
        const DWORD error = GetLastError();
        const bool held = error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ||
                          (replacing && error == ERROR_ACCESS_DENIED);
        if (!held || std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(HeldFileRetry);
    }
}

bool readWholeFile(const std::filesystem::path& path, std::vector<std::string>& blocks,
                   std::uint64_t maxBytes)
{
    // Shared with readers only: while the catalogue is read, no other program can change it.
    HANDLE file = INVALID_HANDLE_VALUE;
    if (!retryWhileFileHeld(
            [&] {
                file = CreateFileW(systemPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
                return file != INVALID_HANDLE_VALUE;
            },
            false))
        return false;
    HandleCloser closer(file);
    // Only a file on a disk: a pipe or a device could block or never end.
    LARGE_INTEGER size{};
    if (GetFileType(file) != FILE_TYPE_DISK || !GetFileSizeEx(file, &size) || size.QuadPart < 0 ||
        static_cast<std::uint64_t>(size.QuadPart) > maxBytes)
        return false;
    const auto expected = static_cast<std::uint64_t>(size.QuadPart);
    blocks.clear();
    std::uint64_t total = 0;
    for (;;) {
        // As large as what is left by the file's size, with room to see its end.
        const std::uint64_t left = expected > total ? expected - total : 0;
        std::string block(
            static_cast<size_t>(std::clamp<std::uint64_t>(left + 1, 4096, ReadBlockBytes)), '\0');
        size_t filled = 0;
        bool ended = false;
        while (filled < block.size()) {
            DWORD got = 0;
            if (!ReadFile(file, &block[filled], static_cast<DWORD>(block.size() - filled), &got,
                          nullptr))
                return false;
            if (got == 0) {
                ended = true;
                break;
            }
            filled += got;
        }
        // A file that grew while it was read is read on, up to the limit.
        total += filled;
        if (total > maxBytes)
            return false;
        block.resize(filled);
        if (filled > 0)
            blocks.push_back(std::move(block));
        if (ended)
            return true;
    }
}

ReplacingFile::ReplacingFile(const std::filesystem::path& target)
    : m_target(target), m_handle(INVALID_HANDLE_VALUE)
{
    // A read-only target refuses the save. Windows' rename refuses to replace it too, but not
    // every implementation of it does, so the attribute is tested first.
    const DWORD attributes = GetFileAttributesW(systemPath(target).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
        m_failed = true;
        return;
    }
    for (int attempt = 0; attempt < 100 && m_handle == INVALID_HANDLE_VALUE; ++attempt) {
        m_temporary = target.wstring() + L".tmp-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                      std::to_wstring(temporaryCounter++);
        m_handle = CreateFileW(systemPath(m_temporary).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        if (m_handle == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS)
            break;
    }
    if (m_handle == INVALID_HANDLE_VALUE) {
        m_temporary.clear();
        m_failed = true;
    }
}

bool ReplacingFile::isOpen() const
{
    return m_handle != INVALID_HANDLE_VALUE;
}

bool ReplacingFile::write(std::string_view bytes)
{
    if (m_failed || !isOpen())
        return false;
    while (!bytes.empty()) {
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size(), 1u << 30));
        DWORD written = 0;
        if (!WriteFile(static_cast<HANDLE>(m_handle), bytes.data(), chunk, &written, nullptr) ||
            written == 0) {
            m_failed = true;
            return false;
        }
        bytes.remove_prefix(written);
    }
    return true;
}

bool ReplacingFile::commit()
{
    if (m_failed || !isOpen()) {
        discard();
        return false;
    }
    const bool flushed = FlushFileBuffers(static_cast<HANDLE>(m_handle)) != 0;
    const bool closed = CloseHandle(static_cast<HANDLE>(m_handle)) != 0;
    m_handle = INVALID_HANDLE_VALUE;
    // A target open in another program refuses the replacement as a denied access, which a
    // read-only target (tested above) or a folder give too: those wait the short while in vain.
    if (flushed && closed &&
        retryWhileFileHeld(
            [&] {
                return MoveFileExW(systemPath(m_temporary).c_str(), systemPath(m_target).c_str(),
                                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
            },
            true)) {
        m_temporary.clear();
        return true;
    }
    m_failed = true;
    discard();
    return false;
}

void ReplacingFile::discard()
{
    if (m_handle != INVALID_HANDLE_VALUE) {
        CloseHandle(static_cast<HANDLE>(m_handle));
        m_handle = INVALID_HANDLE_VALUE;
    }
    if (!m_temporary.empty()) {
        DeleteFileW(systemPath(m_temporary).c_str());
        m_temporary.clear();
    }
}

#else

namespace {

// Makes the rename itself durable. Best effort: some file systems refuse to sync a folder.
void syncFolder(const std::string& folder)
{
    const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return;
    ::fsync(descriptor);
    ::close(descriptor);
}

} // namespace

bool readWholeFile(const std::filesystem::path& path, std::vector<std::string>& blocks,
                   std::uint64_t maxBytes)
{
    // Without O_NONBLOCK, opening a FIFO would wait for a writer for ever. Anything but a
    // regular file is given up below; for a regular file the flag changes nothing.
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    const UniqueDescriptor closer(descriptor);
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size < 0 ||
        static_cast<std::uint64_t>(status.st_size) > maxBytes)
        return false;
    const auto expected = static_cast<std::uint64_t>(status.st_size);
    blocks.clear();
    std::uint64_t total = 0;
    for (;;) {
        // As large as what is left by the file's size, with room to see its end.
        const std::uint64_t left = expected > total ? expected - total : 0;
        std::string block(
            static_cast<size_t>(std::clamp<std::uint64_t>(left + 1, 4096, ReadBlockBytes)), '\0');
        size_t filled = 0;
        bool ended = false;
        while (filled < block.size()) {
            const ssize_t got = ::read(descriptor, &block[filled], block.size() - filled);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                return false;
            if (got == 0) {
                ended = true;
                break;
            }
            filled += static_cast<size_t>(got);
        }
        // A file that grew while it was read is read on, up to the limit.
        total += filled;
        if (total > maxBytes)
            return false;
        block.resize(filled);
        if (filled > 0)
            blocks.push_back(std::move(block));
        if (ended)
            return true;
    }
}

ReplacingFile::ReplacingFile(const std::filesystem::path& target)
{
    std::string resolved = target.native();
    struct stat status {};
    if (::lstat(resolved.c_str(), &status) == 0 && S_ISLNK(status.st_mode)) {
        char linkTarget[PATH_MAX];
        if (!::realpath(resolved.c_str(), linkTarget)) {
            m_failed = true;
            return;
        }
        resolved = linkTarget;
    }
    m_target = resolved;
    // An existing file keeps its permissions, and a read-only one refuses the save.
    if (::stat(resolved.c_str(), &status) == 0) {
        if (::access(resolved.c_str(), W_OK) != 0) {
            m_failed = true;
            return;
        }
        m_keepMode = S_ISREG(status.st_mode);
        m_mode = status.st_mode & 07777;
    }
    for (int attempt = 0; attempt < 100 && m_descriptor < 0; ++attempt) {
        const std::string temporary = resolved + ".tmp-" + std::to_string(::getpid()) + "-" +
                                      std::to_string(temporaryCounter++);
        m_descriptor = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (m_descriptor >= 0)
            m_temporary = temporary;
        else if (errno != EEXIST)
            break;
    }
    if (m_descriptor < 0)
        m_failed = true;
}

bool ReplacingFile::isOpen() const
{
    return m_descriptor >= 0;
}

bool ReplacingFile::write(std::string_view bytes)
{
    if (m_failed || !isOpen())
        return false;
    while (!bytes.empty()) {
        const ssize_t written = ::write(m_descriptor, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            m_failed = true;
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

bool ReplacingFile::commit()
{
    if (m_failed || !isOpen()) {
        discard();
        return false;
    }
    bool done = !m_keepMode || ::fchmod(m_descriptor, static_cast<mode_t>(m_mode)) == 0;
    done = ::fsync(m_descriptor) == 0 && done;
    done = ::close(m_descriptor) == 0 && done;
    m_descriptor = -1;
    done = done && ::rename(m_temporary.c_str(), m_target.c_str()) == 0;
    if (!done) {
        m_failed = true;
        discard();
        return false;
    }
    m_temporary.clear();
    const auto folder = m_target.parent_path();
    syncFolder(folder.empty() ? std::string(".") : folder.native());
    return true;
}

void ReplacingFile::discard()
{
    if (m_descriptor >= 0) {
        ::close(m_descriptor);
        m_descriptor = -1;
    }
    if (!m_temporary.empty()) {
        ::unlink(m_temporary.c_str());
        m_temporary.clear();
    }
}

#endif

ReplacingFile::~ReplacingFile()
{
    discard();
}

bool replaceFile(const std::filesystem::path& path, std::string_view content)
{
    ReplacingFile file(path);
    return file.write(content) && file.commit();
}

} // namespace tavrolin::platform_file
