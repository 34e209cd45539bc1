#include "fingerprint/FolderScan.h"

#include "fingerprint/FingerprintCache.h"
#include "base/PlatformFile.h"
#include "install/FileSystem.h"

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <memory>
#include <xxhash.h>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include "base/UniqueDescriptor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tavrolin::fingerprint {

namespace {

// Large enough for few system calls, small enough to be hashed while still in the CPU's cache.
constexpr size_t ReadBlockBytes = 256 * 1024;

std::int64_t nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

struct StateDeleter {
    void operator()(XXH3_state_t* state) const { XXH3_freeState(state); }
};

#ifdef _WIN32

// Windows' file times count 100 ns from 1601; the stamp counts nanoseconds from 1970.
std::int64_t nanoseconds(std::int64_t fileTime)
{
    return (fileTime - 116444736000000000LL) * 100;
}

std::int64_t nanoseconds(const FILETIME& time)
{
    return nanoseconds((static_cast<std::int64_t>(time.dwHighDateTime) << 32) |
                       time.dwLowDateTime);
}

// An open file, closed when it goes.
class FileHandleGuard {
public:
    explicit FileHandleGuard(HANDLE handle) : m_handle(handle) {}
    ~FileHandleGuard()
    {
        if (m_handle != INVALID_HANDLE_VALUE)
            CloseHandle(m_handle);
    }
    FileHandleGuard(const FileHandleGuard&) = delete;
    FileHandleGuard& operator=(const FileHandleGuard&) = delete;
    HANDLE get() const { return m_handle; }
    bool isOpen() const { return m_handle != INVALID_HANDLE_VALUE; }

private:
    HANDLE m_handle;
};

HANDLE openFile(const std::string& path, DWORD access)
{
    // Others may read, write and delete meanwhile, as on Linux; the stamp tells a change.
    return CreateFileW(platform_file::systemPathFromUtf8(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
}

// The stamp of an open regular file: the file index stands for the inode, the change time of
// the file's record for the inode's change time. Nothing for a folder or a device.
std::optional<FileStamp> stampOf(HANDLE file)
{
    BY_HANDLE_FILE_INFORMATION information{};
    FILE_BASIC_INFO basic{};
    if (GetFileType(file) != FILE_TYPE_DISK || !GetFileInformationByHandle(file, &information) ||
        (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ||
        !GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof basic))
        return std::nullopt;
    return FileStamp{
        (static_cast<std::int64_t>(information.nFileSizeHigh) << 32) | information.nFileSizeLow,
        nanoseconds(information.ftLastWriteTime),
        (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) |
            information.nFileIndexLow,
        nanoseconds(basic.ChangeTime.QuadPart)};
}

std::optional<FileStamp> stampOfPath(const std::string& path)
{
    const FileHandleGuard file(openFile(path, FILE_READ_ATTRIBUTES));
    return file.isOpen() ? stampOf(file.get()) : std::nullopt;
}

#else

std::int64_t nanoseconds(const struct timespec& time)
{
    return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

FileStamp stampOf(const struct stat& status)
{
    return {static_cast<std::int64_t>(status.st_size), nanoseconds(status.st_mtim),
            static_cast<std::uint64_t>(status.st_ino), nanoseconds(status.st_ctim)};
}

// The stamp of a regular file; nothing for anything else.
std::optional<FileStamp> stampOfPath(const std::string& path)
{
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    return stampOf(status);
}

#endif

} // namespace

namespace {

// Reads the file in blocks through the caller's buffer of ReadBlockBytes.
std::optional<HashedFile> hashFileWith(const std::string& path, char* buffer)
{
#ifdef _WIN32
    const FileHandleGuard file(openFile(path, GENERIC_READ));
    if (!file.isOpen())
        return std::nullopt;
    const auto stamp = stampOf(file.get());
    if (!stamp)
        return std::nullopt;
    const auto readBlock = [&file](char* buffer) -> long long {
        DWORD count = 0;
        if (!ReadFile(file.get(), buffer, ReadBlockBytes, &count, nullptr))
            return -1;
        return count;
    };
#else
    // Without O_NONBLOCK, a FIFO put in the file's place since the caller looked would hold the
    // scan until a writer came. Anything but a regular file is given up below; for a regular
    // file the flag changes nothing.
    const UniqueDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat status {};
    if (file.get() < 0 || ::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    ::posix_fadvise(file.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    const auto stamp = std::optional<FileStamp>(stampOf(status));
    const auto readBlock = [&file](char* buffer) -> long long {
        for (;;) {
            const ssize_t count = ::read(file.get(), buffer, ReadBlockBytes);
            if (count >= 0 || errno != EINTR)
                return count;
        }
    };
#endif

    const std::unique_ptr<XXH3_state_t, StateDeleter> state(XXH3_createState());
    if (!state || XXH3_128bits_reset(state.get()) != XXH_OK)
        return std::nullopt;
    for (;;) {
        const long long count = readBlock(buffer);
        if (count == 0)
            break;
        if (count < 0)
            return std::nullopt;
        XXH3_128bits_update(state.get(), buffer, static_cast<size_t>(count));
    }
    const XXH128_hash_t digest = XXH3_128bits_digest(state.get());
    return HashedFile{{digest.low64, digest.high64}, *stamp};
}

} // namespace

std::optional<HashedFile> hashFile(const std::string& path)
{
    const auto buffer = std::make_unique_for_overwrite<char[]>(ReadBlockBytes);
    return hashFileWith(path, buffer.get());
}

FolderScanner::FolderScanner(FingerprintCache& cache, const std::atomic<bool>* stop)
    : m_cache(cache), m_stop(stop)
{
}

FolderFingerprint FolderScanner::scan(const std::string& folder, FolderKind kind)
{
    FolderFingerprint fingerprint;
    if (folder.empty())
        return fingerprint;
    const auto paths = memberPathsAsWritten(folder, kind);
    for (int position = 0; position < MemberCount && !stopped(); ++position)
        fingerprint[position] = fileHash(paths[position]);
    return fingerprint;
}

std::optional<FileHash> FolderScanner::fileHash(std::string path)
{
    // A path that exists as written is what resolving the case gives too; only a miss searches
    // the folders for names in another case.
    std::optional<FileStamp> found = stampOfPath(path);
    if (!found) {
        const std::string resolved = install::resolvePath(path);
        if (resolved == path || !(found = stampOfPath(resolved)))
            return std::nullopt;
        path = resolved;
    }
    const FileStamp stamp = *found;
    if (const auto read = m_readInThisScan.find(path);
        read != m_readInThisScan.end() && read->second.stamp == stamp)
        return read->second.hash;
    if (const auto known = m_cache.find(path, stamp)) {
        ++m_statistics.cacheHits;
        return known;
    }
    const std::int64_t readAt = nowNs();
    // A buffer per scanner, not per thread: where mingw-w64 ends a thread, it frees the storage
    // of the thread's own objects before their destructors run, and the buffer went twice.
    if (!m_buffer)
        m_buffer = std::make_unique_for_overwrite<char[]>(ReadBlockBytes);
    const auto hashed = hashFileWith(path, m_buffer.get());
    if (!hashed)
        return std::nullopt;
    ++m_statistics.filesHashed;
    m_cache.store(path, hashed->stamp, hashed->hash, readAt);
    m_readInThisScan[path] = *hashed;
    return hashed->hash;
}

} // namespace tavrolin::fingerprint
