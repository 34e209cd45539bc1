#pragma once

#include "fingerprint/Fingerprint.h"

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace tavrolin::fingerprint {

class FingerprintCache;

// The XXH3-128 hash of a file's bytes and the stamp of the version read; empty when the file
// cannot be opened or read.
struct HashedFile {
    FileHash hash;
    FileStamp stamp;
};
std::optional<HashedFile> hashFile(const std::string& path);

// How a scan came by its hashes.
struct ScanStatistics {
    int filesHashed = 0; // read from disk
    int cacheHits = 0;   // taken from the cache without reading
};

// Fingerprints folders through a cache: a file whose path and stamp the cache knows is not
// read. A file read once is not read again within the same scanner, even
// when two folder texts name it. Stops early, leaving the rest empty, once stop is set.
class FolderScanner {
public:
    explicit FolderScanner(FingerprintCache& cache, const std::atomic<bool>* stop = nullptr);

    FolderFingerprint scan(const std::string& folder, FolderKind kind);
    const ScanStatistics& statistics() const { return m_statistics; }
    bool stopped() const { return m_stop && m_stop->load(std::memory_order_relaxed); }

private:
    std::optional<FileHash> fileHash(std::string path);

    FingerprintCache& m_cache;
    const std::atomic<bool>* m_stop;
    ScanStatistics m_statistics;
    // Hashes read by this scanner, also those too new for the cache to vouch for later.
    std::unordered_map<std::string, HashedFile> m_readInThisScan;
    std::unique_ptr<char[]> m_buffer;
};

} // namespace tavrolin::fingerprint
