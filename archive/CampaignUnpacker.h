#pragma once

#include "base/Errors.h"
#include "install/MissionFileSet.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <vector>

namespace tavrolin::archive {

// Why an archive is not unpacked. Each reason comes with its own German message.
enum class Refusal {
    Unreadable,     // the file cannot be opened or read
    NotAnArchive,   // no format that we read
    Installer,      // a program that carries no archive we can read
    AbsolutePath,
    ParentComponent,
    DriveLetter,
    LinkOutside,
    SpecialFile,    // a device, FIFO or socket
    Encrypted,
    Corrupt,        // truncated or damaged
    TooLarge,
    TooManyEntries,
    Inflation,      // an entry, or the whole archive, inflates far beyond its packed size
    NoCampaign,     // no folder with Maps and Missions
    NameTooLong,    // a name longer than file systems take
    FileAndFolder,  // one name both for a file and for a folder
    WriteFailed,    // the campaign cannot be written to disk
};

// The archive is refused as a whole; nothing of it stays on disk. what() is the German message.
class ArchiveRefused : public Error {
public:
    ArchiveRefused(Refusal reason, const std::string& message) : Error(message), m_reason(reason) {}
    Refusal reason() const { return m_reason; }

private:
    Refusal m_reason;
};

// The progress callback asked to stop; nothing of the archive stays on disk.
class UnpackCancelled : public std::exception {
public:
    const char* what() const noexcept override { return "cancelled"; }
};

// The limits against archives that would fill the disk. Bytes and entries count what is made on
// disk: the copies made for links too, every folder, and the holes of sparse files.
struct UnpackLimits {
    std::uint64_t maxUnpackedBytes = std::uint64_t(1) << 30; // 1 GB
    std::uint64_t maxEntries = 50000;                        // files and folders
    // An entry may unpack to at most maxInflation times the bytes its whole data takes in the
    // archive, and all that is unpacked to at most maxInflation times the archive's size. Each
    // limit holds above its floor only, which the game's largest maps set: a map of 1024 × 1024
    // nodes is a file of 14.7 MB that packs to a few kilobytes when it is mostly sea, so an entry
    // may always grow to 16 MB, and a whole archive to ten such maps. 7z, rar, cab and compressed
    // tar files tell no entry's packed bytes: there only the archive's growth counts.
    std::uint64_t maxInflation = 200;
    std::uint64_t inflationFloorBytes = std::uint64_t(16) << 20;
    std::uint64_t archiveInflationFloorBytes = std::uint64_t(160) << 20;
};

struct UnpackProgress {
    enum class Phase { Checking, Unpacking } phase = Phase::Checking;
    // Checking: bytes of the archive read; Unpacking: bytes of the campaign written.
    std::uint64_t done = 0;
    std::uint64_t total = 0;
};

// Called now and then from the unpacking thread; returning false cancels.
using ProgressCallback = std::function<bool(const UnpackProgress&)>;

struct UnpackedCampaign {
    std::string name;   // the folder's name, also the node's text
    std::string folder; // where it lies
    std::vector<install::MissionFile> missingFiles;
};

// Unpacks the campaign in a downloaded archive (zip, 7z, rar, tar with any compression, lha,
// cab, or a self-extracting program carrying one of them) into campaignsFolder/<name>, creating
// campaignsFolder when needed. The campaign is the shallowest folder holding Maps and Missions;
// its whole subtree is unpacked into a temporary folder beside the destination and renamed into
// place once complete. Nothing in the archive is run, and no file gets execute permission.
// Throws ArchiveRefused or UnpackCancelled, leaving nothing behind.
UnpackedCampaign unpackCampaign(const std::string& archivePath, const std::string& campaignsFolder,
                                const ProgressCallback& progress = {},
                                const UnpackLimits& limits = {});

} // namespace tavrolin::archive
