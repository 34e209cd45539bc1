#pragma once

#include "preview/MapFile.h"
#include "preview/MapPicture.h"
#include "preview/MissionScript.h"

#include <array>
#include <atomic>
#include <optional>
#include <string>
#include <vector>

namespace tavrolin::preview {

// The files one mission of a campaign folder loads. The script decides the map and the text
// table; without a script, or without the command, the mission's own files by their fixed
// names count ("MISS20N.WLD", "MISS_00N.GER").
struct MissionSources {
    std::string scriptFile; // the full path, whether the file exists or not
    std::optional<MissionScript> script;
    std::string scriptProblem; // "Skript fehlt" or why it could not be read
    // The full paths of the map and the text table. Empty, with the reason in the problem,
    // when the script names a map or a text table the campaign cannot have.
    std::string mapFile;
    std::string mapProblem;
    std::string textFile;
    std::string textProblem;
};

// The mission's sources in the folder (paths found without regard to case); mission is 0 to 9.
MissionSources missionSources(const std::string& campaignFolder, int mission);

// Everything the preview shows of one mission. A problem with one file leaves the others'
// parts as they are.
struct MissionPreview {
    int mission = 0; // 0 to 9
    std::optional<MapInfo> map;
    Picture picture;
    // "Karte fehlt", or why the map could not be read; empty when it was.
    std::string mapProblem;
    // From the script; none without one, the reason in scriptProblem.
    std::optional<int> computerPlayers;
    std::optional<NodePosition> headquarters;
    std::string scriptProblem;
    // Slot 0 of the mission's text table (the opening letter) and slot 1 (the first task).
    std::string letter;
    std::string task;
    // "Text fehlt", or why the table could not be read; empty when it was.
    std::string textProblem;
};

struct CampaignPreview {
    std::vector<MissionPreview> missions; // the ten missions in order
    bool stopped = false;                 // the stop flag was set: missions may be missing
};

// Reads and draws the ten missions of a campaign folder; never throws for a file's problem.
// stop, when given, is checked before each mission.
CampaignPreview previewCampaign(const std::string& campaignFolder,
                                const std::atomic<bool>* stop = nullptr);
MissionPreview previewMission(const std::string& campaignFolder, int mission);

// The title of each mission's map; none where the map is missing or cannot be read.
std::array<std::optional<std::string>, 10> missionMapTitles(const std::string& campaignFolder);

} // namespace tavrolin::preview
