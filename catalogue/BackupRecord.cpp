/*
 * Turns a backup's record into the texts kept in its key and back again. backupRecordValues gives
 * pairs of name and text for a caller to write; readBackupRecord reads the same names through an
 * accessor on which the key is already open. The time of the backup decides whether there is a
 * record at all, and the other values fall back to defaults.
 */
#include "catalogue/BackupRecord.h"

#include "store/SettingsAccessor.h"
#include "store/SettingsKeys.h"

#include <ctime>
#include <exception>

namespace tavrolin {

namespace {

constexpr const char* kOriginal = "Original";
constexpr const char* kCampaign = "Kampagne";
constexpr const char* kUnknown = "Unbekannt";

// An exception becomes an empty text, so one unreadable value does not stop the reading of the
// others.
std::string readOrEmpty(SettingsAccessor& registry, const char* name)
{
    try {
        return registry.readString(name);
    } catch (const std::exception&) {
        return {};
    }
}

} // namespace

std::string backupTimestamp(std::chrono::system_clock::time_point time)
{
    const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
    std::tm utc{};
#ifdef _WIN32
    gmtime_s(&utc, &seconds);
#else
    gmtime_r(&seconds, &utc);
#endif
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

std::vector<std::pair<std::string, std::string>> backupRecordValues(const BackupRecord& record)
{
    const char* held = record.gameHeld == BackupRecord::GameHeld::Original   ? kOriginal
                       : record.gameHeld == BackupRecord::GameHeld::Campaign ? kCampaign
                                                                             : kUnknown;
    std::vector<std::pair<std::string, std::string>> values{
        {settings::BackupMadeValue, record.madeAt},
        {settings::BackupGameHeldValue, held},
        {settings::BackupFileCountValue, std::to_string(record.fileCount)},
    };
    // Only this case has a fourth value, and readBackupRecord asks for it under the same
    // condition.
    if (record.gameHeld == BackupRecord::GameHeld::Campaign)
        values.emplace_back(settings::BackupCampaignValue, record.campaign);
    return values;
}

std::optional<BackupRecord> readBackupRecord(SettingsAccessor& registry)
{
    BackupRecord record;
    record.madeAt = readOrEmpty(registry, settings::BackupMadeValue);
    if (record.madeAt.empty())
        return std::nullopt;
    const std::string held = readOrEmpty(registry, settings::BackupGameHeldValue);
    // Other texts, such as "Unbekannt" or an empty one, leave the default Unknown.
    if (held == kOriginal) {
        record.gameHeld = BackupRecord::GameHeld::Original;
    } else if (held == kCampaign) {
        record.gameHeld = BackupRecord::GameHeld::Campaign;
        record.campaign = readOrEmpty(registry, settings::BackupCampaignValue);
    }
    // stoi throws on an empty text, so a missing count ends as 0 like one that is no number or too
    // large for an int.
    try {
        record.fileCount = std::stoi(readOrEmpty(registry, settings::BackupFileCountValue));
    } catch (const std::exception&) {
        record.fileCount = 0;
    }
    return record;
}

} // namespace tavrolin
