#include "base/FileLock.h"

#include "base/Errors.h"
#include "base/PlatformFile.h"

#include <chrono>
#include <filesystem>
#include <system_error>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tavrolin {

namespace {

namespace fs = std::filesystem;

std::string absolutePath(const std::string& path)
{
    std::error_code error;
    const fs::path absolute = fs::absolute(platform_file::pathFromUtf8(path), error);
    if (error)
        return path;
    const std::u8string text = absolute.u8string();
    return std::string(text.begin(), text.end());
}

} // namespace

#ifdef _WIN32

struct FileLock::Handle {
    HANDLE file = INVALID_HANDLE_VALUE;
};

namespace {

[[noreturn]] void throwLastError(const std::string& operation)
{
    throw IoFailure(operation,
                    std::error_code(static_cast<int>(GetLastError()), std::system_category()));
}

} // namespace

std::unique_ptr<FileLock> FileLock::tryAcquire(const std::string& requested)
{
    const std::string path = absolutePath(requested);
    const std::wstring wide = platform_file::systemPathFromUtf8(path);
    // No process shares the right to delete, so the holder's clean-up removes the file only
    // while nobody else has it open. A file another process is deleting at this very moment
    // refuses to open for a short while.
    HANDLE file = INVALID_HANDLE_VALUE;
    DWORD error = ERROR_SUCCESS;
    for (int attempt = 0; attempt < 50; ++attempt) {
        file = CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_HIDDEN, nullptr);
        if (file != INVALID_HANDLE_VALUE)
            break;
        error = GetLastError();
        if (error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED)
            break;
        Sleep(10);
    }
    if (file == INVALID_HANDLE_VALUE) {
        if (error == ERROR_SHARING_VIOLATION)
            return nullptr;
        SetLastError(error);
        throwLastError("Sperrdatei " + path + " öffnen");
    }
    OVERLAPPED whole{};
    if (!LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &whole)) {
        const DWORD lockError = GetLastError();
        CloseHandle(file);
        if (lockError == ERROR_LOCK_VIOLATION || lockError == ERROR_IO_PENDING)
            return nullptr;
        SetLastError(lockError);
        throwLastError("Sperrdatei " + path + " sperren");
    }
    auto handle = std::make_unique<Handle>();
    handle->file = file;
    return std::unique_ptr<FileLock>(new FileLock(path, std::move(handle)));
}

FileLock::~FileLock()
{
    OVERLAPPED whole{};
    UnlockFileEx(m_handle->file, 0, 1, 0, &whole);
    CloseHandle(m_handle->file);
    // Fails, and leaves the file, while another holder has it open.
    DeleteFileW(platform_file::systemPathFromUtf8(m_path).c_str());
}

#else

struct FileLock::Handle {
    int descriptor = -1;
};

std::unique_ptr<FileLock> FileLock::tryAcquire(const std::string& requested)
{
    const std::string path = absolutePath(requested);
    for (int attempt = 0;; ++attempt) {
        int descriptor;
        do {
            descriptor = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        } while (descriptor < 0 && errno == EINTR);
        if (descriptor < 0)
            throw IoFailure("Sperrdatei " + path + " öffnen",
                            std::error_code(errno, std::generic_category()));
        int result;
        do {
            result = ::flock(descriptor, LOCK_EX | LOCK_NB);
        } while (result != 0 && errno == EINTR);
        if (result != 0) {
            const int error = errno;
            ::close(descriptor);
            if (error == EWOULDBLOCK)
                return nullptr;
            throw IoFailure("Sperrdatei " + path + " sperren",
                            std::error_code(error, std::generic_category()));
        }
        // The holder before us removes the file before it lets go. A lock taken on a file that
        // is no longer the one of that name is worth nothing: take the new one instead.
        struct stat locked{}, named{};
        if (::fstat(descriptor, &locked) == 0 && ::stat(path.c_str(), &named) == 0 &&
            locked.st_dev == named.st_dev && locked.st_ino == named.st_ino) {
            auto handle = std::make_unique<Handle>();
            handle->descriptor = descriptor;
            return std::unique_ptr<FileLock>(new FileLock(path, std::move(handle)));
        }
        ::close(descriptor);
        if (attempt == 100)
            throw IoFailure("Sperrdatei " + path + " sperren",
                            std::make_error_code(std::errc::resource_unavailable_try_again));
    }
}

FileLock::~FileLock()
{
    // Removed while still held, so that whoever opens the name next makes a new file.
    ::unlink(m_path.c_str());
    ::close(m_handle->descriptor);
}

#endif

std::unique_ptr<FileLock> FileLock::acquire(const std::string& path, int timeoutMilliseconds)
{
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
    for (;;) {
        if (auto lock = tryAcquire(path))
            return lock;
        if (std::chrono::steady_clock::now() >= deadline)
            return nullptr;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

FileLock::FileLock(std::string path, std::unique_ptr<Handle> handle)
    : m_path(std::move(path)), m_handle(std::move(handle))
{
}

} // namespace tavrolin
