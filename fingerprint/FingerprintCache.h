#pragma once

#include "fingerprint/Fingerprint.h"

#include <filesystem>
#include <optional>
#include <string>
#include <unordered_map>

struct sqlite3;

namespace tavrolin::fingerprint {

// File hashes remembered by path and stamp (size, modification time, inode and change time) in
// a small SQLite file, so that a later scan reads no file that has not changed. Only a cache: a
// missing, damaged or foreign file is replaced by an empty one without a word, and when no file can
// be made at all the cache lives in memory for its lifetime. A file that another program keeps
// locked longer than a second is left alone: this cache then lives in memory too. One instance per
// thread; never throws.
class FingerprintCache {
public:
    // Opens the file, or keeps everything in memory for an empty path.
    explicit FingerprintCache(const std::filesystem::path& file);
    ~FingerprintCache();
    FingerprintCache(const FingerprintCache&) = delete;
    FingerprintCache& operator=(const FingerprintCache&) = delete;

    // $XDG_CACHE_HOME/tavrolin/fingerprints.sqlite3 (~/.cache when unset or relative; on
    // Windows %LOCALAPPDATA%\Tavrolin\fingerprints.sqlite3 then); empty when neither is known.
    static std::filesystem::path defaultFile();

    // The hash recorded for this version of the file, if it can be trusted.
    std::optional<FileHash> find(const std::string& path, const FileStamp& stamp) const;
    // Records a hash; hashedAtNs is when the file's bytes were read (nanoseconds since the epoch).
    void store(const std::string& path, const FileStamp& stamp, const FileHash& hash,
               std::int64_t hashedAtNs);
    // Writes what store() recorded since the last flush, in one transaction.
    void flush();

private:
    struct Entry {
        FileStamp stamp;
        FileHash hash;
        std::int64_t hashedAtNs = 0;
    };

    enum class Loaded { Yes, Busy, Damaged };

    void open();
    Loaded load();
    Loaded failure() const;
    std::optional<int> schemaVersion() const;
    void closeDatabase();

    std::filesystem::path m_file;
    sqlite3* m_database = nullptr;
    std::unordered_map<std::string, Entry> m_entries;
    std::unordered_map<std::string, Entry> m_unwritten;
};

} // namespace tavrolin::fingerprint
