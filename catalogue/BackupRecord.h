#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tavrolin {

class SettingsAccessor;

// What a backup entry's key keeps beside its "Path", written by the install run that made the
// backup: when it was made, what the game held then, and how many files the backup holds. The
// values live in the entry's key, so they move with it wherever an edit moves the key.
struct BackupRecord {
    enum class GameHeld {
        Unknown,  // the game's files were not known when the backup was made
        Original, // no campaign of the catalogue was in the game: its own files
        Campaign, // the campaign of the entry named in campaign
    };
    // When the backup was made, UTC, as "2024-05-03T12:22:05Z": text order is time order.
    std::string madeAt;
    GameHeld gameHeld = GameHeld::Unknown;
    // GameHeld::Campaign: the entry, as the catalogue names it ("Alternative Kampagnen >
    // Inselwelt").
    std::string campaign;
    int fileCount = 0;

    bool operator==(const BackupRecord&) const = default;
};

// The time as BackupRecord::madeAt writes it.
std::string backupTimestamp(std::chrono::system_clock::time_point time);

// The values to write beside "Path", name and text.
std::vector<std::pair<std::string, std::string>> backupRecordValues(const BackupRecord& record);

// The record of the key open in registry; nullopt where it has none (any entry that no install
// run made, or a backup of an earlier release). Values that cannot be read count as missing.
std::optional<BackupRecord> readBackupRecord(SettingsAccessor& registry);

} // namespace tavrolin
