/*
 * Reads a file whole and replaces one in a single step, once with the Windows API and once with
 * POSIX calls. In both versions a replacement first checks that the target may be written, then
 * creates a temporary file beside it, writes, flushes and closes that file, and renames it over
 * the target last. Any failure before the rename therefore leaves the target alone and only the
 * temporary file to delete. The counter for temporary names is atomic and shared by all calls in
 * the process, so two threads saving at once get different names.
 */
#include "catalogue/PlatformFile.h"

#include <algorithm>
#include <atomic>
#include <string>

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

// Going through char8_t makes the path read the bytes as UTF-8; a plain char string would be taken
// in the system's narrow encoding, which on Windows is often another.
std::filesystem::path pathFromUtf8(std::string_view utf8Path)
{
    return std::filesystem::path(std::u8string(utf8Path.begin(), utf8Path.end()));
}

#ifdef _WIN32

namespace {

// Closes a handle when it goes out of scope.
class HandleCloser {
public:
    explicit HandleCloser(HANDLE handle) : m_handle(handle) {}
    HandleCloser(const HandleCloser&) = delete;
    HandleCloser& operator=(const HandleCloser&) = delete;
    ~HandleCloser() { close(); }
    // Can be called early to learn the result; the handle is then marked invalid, so the
    // destructor does not close it a second time.
    bool close()
    {
        if (m_handle == INVALID_HANDLE_VALUE)
            return true;
        const bool closed = CloseHandle(m_handle) != 0;
        m_handle = INVALID_HANDLE_VALUE;
        return closed;
    }

private:
    HANDLE m_handle;
};

bool writeAll(HANDLE file, std::string_view content)
{
    while (!content.empty()) {
        // WriteFile takes a 32-bit count, so larger content goes in pieces of at most 1 GiB: 2.5
        // GiB is written as 1, 1 and 0.5.
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(content.size(), 1u << 30));
        DWORD written = 0;
        // A write that succeeds with no bytes counts as failure, as the loop would otherwise never
        // end.
        if (!WriteFile(file, content.data(), chunk, &written, nullptr) || written == 0)
            return false;
        content.remove_prefix(written);
    }
    return true;
}

} // namespace

bool readWholeFile(const std::filesystem::path& path, std::string& content)
{
    // No sharing: while the catalogue is read, no other program can open it.
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    HandleCloser closer(file);
    content.clear();
    char buffer[65536];
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(file, buffer, sizeof buffer, &got, nullptr))
            return false;
        // A successful read of zero bytes marks the end of the file.
        if (got == 0)
            return true;
        content.append(buffer, got);
    }
}

bool replaceFile(const std::filesystem::path& path, std::string_view content)
{
    // A read-only target refuses the save. Windows' rename refuses to replace it too, but not
    // every implementation of it does, so the attribute is tested first.
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0)
        return false;
    std::wstring temporary;
    HANDLE file = INVALID_HANDLE_VALUE;
    // Only a name already in use leads to another attempt, with the next counter value; any other
    // error would recur and ends the save at once.
    for (int attempt = 0; attempt < 100 && file == INVALID_HANDLE_VALUE; ++attempt) {
        temporary = path.wstring() + L".tmp-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                    std::to_wstring(temporaryCounter++);
        file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS)
            return false;
    }
    if (file == INVALID_HANDLE_VALUE)
        return false;
    HandleCloser closer(file);
    const bool written = writeAll(file, content) && FlushFileBuffers(file) != 0;
    // Closed before the rename, because the handle was opened without sharing and would block
    // moving its own file.
    const bool closed = closer.close();
    if (written && closed &&
        MoveFileExW(temporary.c_str(), path.c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0)
        return true;
    DeleteFileW(temporary.c_str());
    return false;
}

#else

namespace {

// Closes a descriptor when it goes out of scope.
class DescriptorCloser {
public:
    explicit DescriptorCloser(int descriptor) : m_descriptor(descriptor) {}
    DescriptorCloser(const DescriptorCloser&) = delete;
    DescriptorCloser& operator=(const DescriptorCloser&) = delete;
    ~DescriptorCloser() { close(); }
    bool close()
    {
        if (m_descriptor < 0)
            return true;
        // The descriptor is given up even when close reports an error: its number may already
        // belong to a file another thread has opened, so closing it again could hit that one.
        const bool closed = ::close(m_descriptor) == 0;
        m_descriptor = -1;
        return closed;
    }

private:
    int m_descriptor;
};

bool writeAll(int descriptor, std::string_view content)
{
    while (!content.empty()) {
        const ssize_t written = ::write(descriptor, content.data(), content.size());
        // A signal arrived before anything was written, so the same bytes are tried again.
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        // A write may take only part of the bytes; the rest goes in the next round.
        content.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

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

bool readWholeFile(const std::filesystem::path& path, std::string& content)
{
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    DescriptorCloser closer(descriptor);
    content.clear();
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(descriptor, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            return true;
        content.append(buffer, static_cast<size_t>(got));
    }
}

bool replaceFile(const std::filesystem::path& path, std::string_view content)
{
    std::string target = path.native();
    struct stat status {};
    // lstat looks at the link itself. Renaming over a link would replace the link and leave the
    // file behind it old, so the target becomes the resolved path; a link that leads nowhere fails
    // the save.
    if (::lstat(target.c_str(), &status) == 0 && S_ISLNK(status.st_mode)) {
        char resolved[PATH_MAX];
        if (!::realpath(target.c_str(), resolved))
            return false;
        target = resolved;
    }
    // An existing file keeps its permissions, and a read-only one refuses the save.
    const bool targetExists = ::stat(target.c_str(), &status) == 0;
    // A rename needs write permission on the folder only, so without this test it would replace a
    // read-only file.
    if (targetExists && ::access(target.c_str(), W_OK) != 0)
        return false;

    std::string temporary;
    int descriptor = -1;
    for (int attempt = 0; attempt < 100 && descriptor < 0; ++attempt) {
        temporary = target + ".tmp-" + std::to_string(::getpid()) + "-" +
                    std::to_string(temporaryCounter++);
        // O_EXCL makes the call fail on an existing name instead of opening a file that is not
        // ours.
        descriptor = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (descriptor < 0 && errno != EEXIST)
            return false;
    }
    if (descriptor < 0)
        return false;
    DescriptorCloser closer(descriptor);
    bool done = writeAll(descriptor, content);
    // The mode given to open is cut by the umask, fchmod's is not; setting it before the rename
    // means the target never appears with other permissions.
    if (done && targetExists && S_ISREG(status.st_mode))
        done = ::fchmod(descriptor, status.st_mode & 07777) == 0;
    if (done)
        done = ::fsync(descriptor) == 0;
    // close stands first in the expression so that it runs even when an earlier step has failed.
    done = closer.close() && done;
    if (done)
        done = ::rename(temporary.c_str(), target.c_str()) == 0;
    if (!done) {
        ::unlink(temporary.c_str());
        return false;
    }
    const auto folder = std::filesystem::path(target).parent_path();
    // A bare file name has an empty parent path, which stands for the current folder. The target
    // is already replaced here, so a failed sync does not change the result.
    syncFolder(folder.empty() ? std::string(".") : folder.native());
    return true;
}

#endif

} // namespace tavrolin::platform_file
