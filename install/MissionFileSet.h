#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace tavrolin::install {

inline constexpr int MissionCount = 10;

// Which missions are marked: position N stands for mission number N.
using MissionSelection = std::array<bool, MissionCount>;

// One member of the mission file set. The file name is the same in the game directory and in a
// campaign or backup directory; only the folders differ (the game keeps them under "Data").
struct MissionFile {
    enum class Kind { Map, Script, Text, SharedText };

    Kind kind = Kind::SharedText;
    int mission = -1; // 0 to 9; -1 for the shared text

    // "Miss209.wld", "Mis_0009.rtx", "Miss_009.ger" or "Ongame.ger".
    std::string fileName() const;
    // Below the game directory, written with backslashes: "\Data\Maps\Miss209.wld".
    std::string gameRelativePath() const;
    // Below a campaign or backup directory: "\Maps\Miss209.wld".
    std::string campaignRelativePath() const;
    // The relative paths joined to a directory text with the platform's separator.
    std::string inGameDirectory(std::string_view gameDirectory) const;
    std::string inCampaignDirectory(std::string_view campaignDirectory) const;

    bool operator==(const MissionFile&) const = default;
};

// The 31 files of a campaign: three for each of the ten missions and one text shared by all.
class MissionFileSet {
public:
    static constexpr int MemberCount = 3 * MissionCount + 1;

    static MissionFile map(int mission);
    static MissionFile script(int mission);
    static MissionFile text(int mission);
    static MissionFile sharedText();

    // All members: the maps of missions 0 to 9, then the scripts, then the texts, then the
    // shared text.
    static std::vector<MissionFile> all();
    // The members that installing the marked missions copies, in the same order; the shared
    // text always comes last, even with no mission marked.
    static std::vector<MissionFile> forMissions(const MissionSelection& missions);

    // The mission list shows "Mission 1" to "Mission 10": entry k (from 1) is mission k - 1.
    static int missionOfListEntry(int entry);
    static std::string listEntryText(int mission);
};

// The layouts the directory chooser accepts, names matched in any letter case: a campaign or
// backup directory holds the folders "Maps" and "Missions"; a game directory holds them below
// "Data".
bool isCampaignDirectory(std::string_view folder);
bool isGameDirectory(std::string_view folder);

} // namespace tavrolin::install
