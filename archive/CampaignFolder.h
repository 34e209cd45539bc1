#pragma once

#include "install/MissionFileSet.h"

#include <string>
#include <string_view>
#include <vector>

namespace tavrolin::archive {

// The members of the mission file set that the campaign folder lacks, in the set's order.
std::vector<install::MissionFile> missingFiles(std::string_view campaignFolder);

// The missions (0 to 9) that lack at least one of their three files, in order.
std::vector<int> incompleteMissions(const std::vector<install::MissionFile>& missing);
// Whether the text shared by all missions is among the missing files.
bool lacksSharedText(const std::vector<install::MissionFile>& missing);

} // namespace tavrolin::archive
