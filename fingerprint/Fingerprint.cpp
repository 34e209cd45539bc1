/*
 * Maps positions in a fingerprint to mission files and those to paths below a folder. Both path
 * functions go through memberAt, so a path and a hash at the same position belong to the same
 * file.
 */
#include "fingerprint/Fingerprint.h"

#include "install/FileSystem.h"

namespace tavrolin::fingerprint {

install::MissionFile memberAt(int position)
{
    using install::MissionFileSet;
    // Tested first, since the division below would count this last position as a mission's text.
    // With ten missions, position 23 gives kind 2 and mission 3, the text of mission 3.
    if (position == MemberCount - 1)
        return MissionFileSet::sharedText();
    const int mission = position % install::MissionCount;
    switch (position / install::MissionCount) {
    case 0:
        return MissionFileSet::map(mission);
    case 1:
        return MissionFileSet::script(mission);
    default:
        return MissionFileSet::text(mission);
    }
}

std::array<std::string, MemberCount> memberPathsAsWritten(const std::string& folder,
                                                          FolderKind kind)
{
    std::array<std::string, MemberCount> paths;
    for (int position = 0; position < MemberCount; ++position) {
        const install::MissionFile member = memberAt(position);
        paths[position] = kind == FolderKind::Game ? member.inGameDirectory(folder)
                                                   : member.inCampaignDirectory(folder);
    }
    return paths;
}

std::array<std::string, MemberCount> memberPaths(const std::string& folder, FolderKind kind)
{
    std::array<std::string, MemberCount> paths = memberPathsAsWritten(folder, kind);
    for (std::string& path : paths)
        path = install::resolvePath(path);
    return paths;
}

} // namespace tavrolin::fingerprint
