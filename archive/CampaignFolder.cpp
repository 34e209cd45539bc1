/*
 * Compares a campaign folder on disk with the set of mission files and condenses the gaps. The
 * list from missingFiles is the input of the other two functions, which do not touch the disk
 * themselves.
 */
#include "archive/CampaignFolder.h"

#include "install/FileSystem.h"

#include <algorithm>

namespace tavrolin::archive {

std::vector<install::MissionFile> missingFiles(std::string_view campaignFolder)
{
    std::vector<install::MissionFile> missing;
    for (const install::MissionFile& file : install::MissionFileSet::all()) {
        if (!install::fileExists(file.inCampaignDirectory(campaignFolder)))
            missing.push_back(file);
    }
    return missing;
}

std::vector<int> incompleteMissions(const std::vector<install::MissionFile>& missing)
{
    std::vector<int> missions;
    for (const install::MissionFile& file : missing) {
        if (file.mission >= 0)
            missions.push_back(file.mission);
    }
    // std::unique drops only adjacent equals, so the sort must come first: 3, 1, 3 from a mission
    // lacking two files becomes 1, 3.
    std::sort(missions.begin(), missions.end());
    missions.erase(std::unique(missions.begin(), missions.end()), missions.end());
    return missions;
}

bool lacksSharedText(const std::vector<install::MissionFile>& missing)
{
    return std::any_of(missing.begin(), missing.end(), [](const install::MissionFile& file) {
        return file.kind == install::MissionFile::Kind::SharedText;
    });
}

} // namespace tavrolin::archive
