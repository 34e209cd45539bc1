#include "fingerprint/FolderScan.h"

#include "base/UniqueDescriptor.h"
#include "fingerprint/FingerprintCache.h"
#include "install/FileSystem.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <xxhash.h>

namespace tavrolin::fingerprint {

namespace {

// Large enough for few system calls, small enough to be hashed while still in the CPU's cache.
constexpr size_t ReadBlockBytes = 256 * 1024;

std::int64_t nanoseconds(const struct timespec& time)
{
    return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

FileStamp stampOf(const struct stat& status)
{
    return {static_cast<std::int64_t>(status.st_size), nanoseconds(status.st_mtim),
            static_cast<std::uint64_t>(status.st_ino), nanoseconds(status.st_ctim)};
}

std::int64_t nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

struct StateDeleter {
    void operator()(XXH3_state_t* state) const { XXH3_freeState(state); }
};

} // namespace

std::optional<HashedFile> hashFile(const std::string& path)
{
    // Without O_NONBLOCK, a FIFO put in the file's place since the caller looked would hold the
    // scan until a writer came. Anything but a regular file is given up below; for a regular
    // file the flag changes nothing.
    const UniqueDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat status {};
    if (file.get() < 0 || ::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    ::posix_fadvise(file.get(), 0, 0, POSIX_FADV_SEQUENTIAL);

    thread_local std::unique_ptr<char[]> buffer(new char[ReadBlockBytes]);
    const std::unique_ptr<XXH3_state_t, StateDeleter> state(XXH3_createState());
    if (!state || XXH3_128bits_reset(state.get()) != XXH_OK)
        return std::nullopt;
    for (;;) {
        const ssize_t count = ::read(file.get(), buffer.get(), ReadBlockBytes);
        if (count == 0)
            break;
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return std::nullopt;
        }
        XXH3_128bits_update(state.get(), buffer.get(), static_cast<size_t>(count));
    }
    const XXH128_hash_t digest = XXH3_128bits_digest(state.get());
    return HashedFile{{digest.low64, digest.high64}, stampOf(status)};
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
    struct stat status {};
    // A path that exists as written is what resolving the case gives too; only a miss searches
    // the folders for names in another case.
    if (::stat(path.c_str(), &status) != 0) {
        path = install::resolvePath(path);
        if (::stat(path.c_str(), &status) != 0)
            return std::nullopt;
    }
    if (!S_ISREG(status.st_mode))
        return std::nullopt;
    const FileStamp stamp = stampOf(status);
    if (const auto read = m_readInThisScan.find(path);
        read != m_readInThisScan.end() && read->second.stamp == stamp)
        return read->second.hash;
    if (const auto known = m_cache.find(path, stamp)) {
        ++m_statistics.cacheHits;
        return known;
    }
    const std::int64_t readAt = nowNs();
    const auto hashed = hashFile(path);
    if (!hashed)
        return std::nullopt;
    ++m_statistics.filesHashed;
    m_cache.store(path, hashed->stamp, hashed->hash, readAt);
    m_readInThisScan[path] = *hashed;
    return hashed->hash;
}

} // namespace tavrolin::fingerprint
