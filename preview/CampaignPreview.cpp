/*
 * Gathers what a preview shows of each mission in a campaign folder: the map and its picture, two
 * texts and some script values. A mission takes two steps: missionSources reads the script and
 * settles which map and text file count, then previewMission reads those files. A standard
 * exception from reading a script, map or text is caught beside that read and kept as problem
 * text, so the other parts are still filled. missionMapTitles reuses the first step but goes on to
 * read the map alone, for its title.
 */
#include "preview/CampaignPreview.h"

#include "install/FileSystem.h"
#include "install/MissionFileSet.h"
#include "preview/TextTable.h"

#include <exception>

namespace tavrolin::preview {

namespace {

using install::MissionFileSet;

std::string fileIn(const std::string& campaignFolder, const std::string& relative)
{
    return install::resolvePath(install::joinPath(campaignFolder, relative));
}

} // namespace

MissionSources missionSources(const std::string& campaignFolder, int mission)
{
    MissionSources sources;
    sources.scriptFile =
        fileIn(campaignFolder, MissionFileSet::script(mission).campaignRelativePath());
    if (!install::fileExists(sources.scriptFile)) {
        sources.scriptProblem = "Skript fehlt";
    } else {
        try {
            sources.script = readMissionScriptFile(sources.scriptFile);
        } catch (const std::exception& error) {
            sources.scriptProblem = error.what();
        }
    }

    // Empty both when the script could not be read and when it names no map; either way the
    // mission's own map file is used.
    const std::optional<int> mapNumber = sources.script ? sources.script->map : std::nullopt;
    if (!mapNumber) {
        sources.mapFile =
            fileIn(campaignFolder, MissionFileSet::map(mission).campaignRelativePath());
    } else if (const auto name = mapFileName(*mapNumber)) {
        sources.mapFile = fileIn(campaignFolder, "\\Maps\\" + *name);
    } else {
        // mapFile stays empty here, which tells previewMission and missionMapTitles that there is
        // nothing to open.
        sources.mapProblem =
            "Karte fehlt (das Skript lädt die Karte " + std::to_string(*mapNumber) + ")";
    }

    // Chosen apart from the map, so a script may set one of the two numbers and leave the other to
    // the fixed file name.
    const std::optional<int> textNumber =
        sources.script ? sources.script->missionTexts : std::nullopt;
    if (!textNumber) {
        sources.textFile =
            fileIn(campaignFolder, MissionFileSet::text(mission).campaignRelativePath());
    } else if (const auto name = textFileName(*textNumber)) {
        sources.textFile = fileIn(campaignFolder, "\\Txt\\" + *name);
    } else {
        sources.textProblem =
            "Text fehlt (das Skript lädt die Texte " + std::to_string(*textNumber) + ")";
    }
    return sources;
}

MissionPreview previewMission(const std::string& campaignFolder, int mission)
{
    const MissionSources sources = missionSources(campaignFolder, mission);
    MissionPreview preview;
    preview.mission = mission;
    if (sources.script) {
        preview.computerPlayers = sources.script->computerPlayers;
        preview.headquarters = sources.script->headquarters;
    }
    preview.scriptProblem = sources.scriptProblem;

    preview.mapProblem = sources.mapProblem;
    // An empty path means that missionSources has already put the reason into mapProblem, and
    // "Karte fehlt" must not replace it.
    if (!sources.mapFile.empty()) {
        if (!install::fileExists(sources.mapFile)) {
            preview.mapProblem = "Karte fehlt";
        } else {
            try {
                const MapData map = readMapFile(sources.mapFile);
                preview.picture = drawMap(map);
                // Set after the drawing, so an exception from readMapFile or drawMap leaves map
                // empty beside the problem text.
                preview.map = map.info;
            } catch (const std::exception& error) {
                preview.mapProblem = error.what();
            }
        }
    }

    preview.textProblem = sources.textProblem;
    if (!sources.textFile.empty()) {
        if (!install::fileExists(sources.textFile)) {
            preview.textProblem = "Text fehlt";
        } else {
            try {
                const TextTable table = readTextTableFile(sources.textFile);
                preview.letter = table.slot(0);
                preview.task = table.slot(1);
            } catch (const std::exception& error) {
                preview.textProblem = error.what();
            }
        }
    }
    return preview;
}

CampaignPreview previewCampaign(const std::string& campaignFolder, const std::atomic<bool>* stop)
{
    CampaignPreview preview;
    for (int mission = 0; mission < install::MissionCount; ++mission) {
        // Looked at only between missions: one already begun is finished, and a stop set during
        // the last one leaves stopped false.
        if (stop && stop->load()) {
            preview.stopped = true;
            break;
        }
        preview.missions.push_back(previewMission(campaignFolder, mission));
    }
    return preview;
}

std::array<std::optional<std::string>, 10> missionMapTitles(const std::string& campaignFolder)
{
    std::array<std::optional<std::string>, 10> titles;
    for (int mission = 0; mission < install::MissionCount; ++mission) {
        // The script has to be read even for a title, because it may name a map other than the one
        // with the mission's own number.
        const MissionSources sources = missionSources(campaignFolder, mission);
        if (sources.mapFile.empty() || !install::fileExists(sources.mapFile))
            continue;
        try {
            titles[static_cast<std::size_t>(mission)] = readMapFile(sources.mapFile).info.title;
        } catch (const std::exception&) {
            // No readable map, no title.
        }
    }
    return titles;
}

} // namespace tavrolin::preview
