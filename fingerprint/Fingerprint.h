#pragma once

#include "install/MissionFileSet.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace tavrolin::fingerprint {

// The XXH3-128 hash of one file's bytes.
struct FileHash {
    std::uint64_t low = 0;
    std::uint64_t high = 0;
    bool operator==(const FileHash&) const = default;
};

// What identifies one version of a file without reading it. Tools that replace a file may keep
// its size and modification time (cp -p, unzip); the inode and the change time, which no tool
// sets, tell such a file apart.
struct FileStamp {
    std::int64_t size = 0;
    std::int64_t modifiedNs = 0; // modification time, nanoseconds since the epoch
    std::uint64_t inode = 0;
    std::int64_t changedNs = 0; // change time of the inode, nanoseconds since the epoch
    bool operator==(const FileStamp&) const = default;
};

inline constexpr int MemberCount = install::MissionFileSet::MemberCount;

// The hashes of a folder's 31 mission files in the order of MissionFileSet::all(): the maps of
// missions 0 to 9, the scripts, the texts, then the shared text. Empty where the file is missing
// or cannot be read.
using FolderFingerprint = std::array<std::optional<FileHash>, MemberCount>;

// Where the member at a position of FolderFingerprint lies: below a game directory ("Data\...")
// or below a campaign or backup directory.
enum class FolderKind { Game, Campaign };

// The member at a position of FolderFingerprint.
install::MissionFile memberAt(int position);

// The paths of the 31 members below a folder as written, before any case is resolved.
std::array<std::string, MemberCount> memberPathsAsWritten(const std::string& folder,
                                                          FolderKind kind);
// The same, each resolved without regard to case as the install resolves them.
std::array<std::string, MemberCount> memberPaths(const std::string& folder, FolderKind kind);

} // namespace tavrolin::fingerprint
