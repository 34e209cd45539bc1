/*
 * Turns a kind of file and a mission number into names and paths, and lists the members for a
 * whole campaign or for selected missions. A path grows in layers: the file name, the folder of
 * its kind before it, "\Data" for the game's layout, and last the caller's directory. One helper
 * checks mission numbers, and the functions that take a mission number call it before they build
 * their result.
 */
#include "install/MissionFileSet.h"

#include "install/FileSystem.h"

#include <stdexcept>

namespace tavrolin::install {

namespace {

std::string digit(int mission)
{
    // Ten missions fit one decimal digit: mission 9 gives '0' + 9 = '9'. A MissionCount above 10
    // would let characters past '9' into the file names.
    if (mission < 0 || mission >= MissionCount)
        throw std::out_of_range("mission number " + std::to_string(mission));
    return std::string(1, static_cast<char>('0' + mission));
}

// The folder below a campaign directory, written with backslashes.
const char* campaignFolder(MissionFile::Kind kind)
{
    switch (kind) {
    case MissionFile::Kind::Map:
        return "\\Maps\\";
    case MissionFile::Kind::Script:
        return "\\Missions\\";
    case MissionFile::Kind::Text:
    case MissionFile::Kind::SharedText:
        break;
    }
    return "\\Txt\\";
}

} // namespace

std::string MissionFile::fileName() const
{
    switch (kind) {
    case Kind::Map:
        return "Miss20" + digit(mission) + ".wld";
    case Kind::Script:
        return "Mis_000" + digit(mission) + ".rtx";
    case Kind::Text:
        return "Miss_00" + digit(mission) + ".ger";
    case Kind::SharedText:
        break;
    }
    // SharedText is the one named kind that gets here, so its mission of -1 never reaches digit,
    // which would throw.
    return "Ongame.ger";
}

std::string MissionFile::gameRelativePath() const
{
    return "\\Data" + campaignRelativePath();
}

std::string MissionFile::campaignRelativePath() const
{
    return campaignFolder(kind) + fileName();
}

std::string MissionFile::inGameDirectory(std::string_view gameDirectory) const
{
    return joinPath(gameDirectory, gameRelativePath());
}

std::string MissionFile::inCampaignDirectory(std::string_view campaignDirectory) const
{
    return joinPath(campaignDirectory, campaignRelativePath());
}

MissionFile MissionFileSet::map(int mission)
{
    // Called only for its range check; the returned text is dropped.
    digit(mission);
    return {MissionFile::Kind::Map, mission};
}

MissionFile MissionFileSet::script(int mission)
{
    digit(mission);
    return {MissionFile::Kind::Script, mission};
}

MissionFile MissionFileSet::text(int mission)
{
    digit(mission);
    return {MissionFile::Kind::Text, mission};
}

MissionFile MissionFileSet::sharedText()
{
    return {MissionFile::Kind::SharedText, -1};
}

std::vector<MissionFile> MissionFileSet::all()
{
    MissionSelection everything;
    everything.fill(true);
    return forMissions(everything);
}

std::vector<MissionFile> MissionFileSet::forMissions(const MissionSelection& missions)
{
    std::vector<MissionFile> members;
    // The outer loop runs over the kinds, so marking missions 2 and 5 gives map 2, map 5, script
    // 2, script 5, text 2, text 5 and then the shared text.
    for (const auto kind :
         {MissionFile::Kind::Map, MissionFile::Kind::Script, MissionFile::Kind::Text}) {
        for (int mission = 0; mission < MissionCount; ++mission) {
            if (missions[static_cast<size_t>(mission)])
                members.push_back({kind, mission});
        }
    }
    members.push_back(sharedText());
    return members;
}

int MissionFileSet::missionOfListEntry(int entry)
{
    if (entry < 1 || entry > MissionCount)
        throw std::out_of_range("mission list entry " + std::to_string(entry));
    return entry - 1;
}

std::string MissionFileSet::listEntryText(int mission)
{
    digit(mission);
    return "Mission " + std::to_string(mission + 1);
}

bool isCampaignDirectory(std::string_view folder)
{
    // "Txt" is not asked for, so a folder that lacks it still passes.
    return folderExists(joinPath(folder, "\\Maps")) && folderExists(joinPath(folder, "\\Missions"));
}

bool isGameDirectory(std::string_view folder)
{
    return folderExists(joinPath(folder, "\\Data\\Maps")) &&
           folderExists(joinPath(folder, "\\Data\\Missions"));
}

} // namespace tavrolin::install
