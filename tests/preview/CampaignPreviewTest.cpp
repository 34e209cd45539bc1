// A campaign folder's ten missions as the preview shows them: the files the scripts name, and
// every missing or damaged file reported for its mission alone.
#include "preview/CampaignPreview.h"

#include "support/CampaignFileWriter.h"
#include "support/TempDirTest.h"

#include <gtest/gtest.h>

using tavrolin::preview::CampaignPreview;
using tavrolin::preview::MissionPreview;
using tavrolin::testing::CampaignFileWriter;
using tavrolin::testing::MapFileWriter;

// Adds no state of its own; each test writes its campaign below the temporary folder of the base
// fixture.
class CampaignPreviewTest : public tavrolin::testing::TempDirTest {};

TEST_F(CampaignPreviewTest, tenMissions_eachWithItsOwnProblems)
{
    // The comments here count missions from 1, but the file helpers and preview.missions count
    // from 0, so "Mission 3" is index 2.
    const auto folder = dir() / "nebel";
    CampaignFileWriter::writeCampaign(folder, "Nebel");
    // Mission 3 loads the texts numbered 7 and the map 206, in other letter cases.
    MapFileWriter::writeBytes(CampaignFileWriter::scriptFile(folder, 2),
                              "!GLOBAL_SET_MAP 206 # die Insel\r\n!LOAD_MISSION_TEXTS 7\r\n");
    std::filesystem::rename(CampaignFileWriter::textFile(folder, 7),
                            folder / "Txt" / "miss_007.GER");
    // Mission 5 has no map, mission 6 a cut one, mission 7 no text, mission 9 no script.
    std::filesystem::remove(CampaignFileWriter::mapFile(folder, 4));
    // The cut file still exists, so it must be reported as damaged, not as missing.
    std::filesystem::resize_file(CampaignFileWriter::mapFile(folder, 5), 3000);
    std::filesystem::remove(CampaignFileWriter::textFile(folder, 6));
    std::filesystem::remove(CampaignFileWriter::scriptFile(folder, 8));
    // Mission 10's script names a map the campaign cannot have.
    MapFileWriter::writeBytes(CampaignFileWriter::scriptFile(folder, 9), "!GLOBAL_SET_MAP 215\r\n");

    const CampaignPreview preview = tavrolin::preview::previewCampaign(path("nebel"));
    ASSERT_EQ(preview.missions.size(), 10u);
    EXPECT_FALSE(preview.stopped);

    const MissionPreview& first = preview.missions[0];
    ASSERT_TRUE(first.map);
    EXPECT_EQ(first.map->title, "Nebel 1");
    EXPECT_EQ(first.picture.width, 16);
    EXPECT_EQ(first.picture.height, 6);
    EXPECT_EQ(first.computerPlayers, 1);
    EXPECT_EQ(first.headquarters, (tavrolin::preview::NodePosition{3, 2}));
    EXPECT_EQ(first.letter, "Brief 1 von Nebel");
    EXPECT_EQ(first.task, "Aufgabe 1");
    // Joined, the three texts are empty only if each of them is.
    EXPECT_EQ(first.mapProblem + first.textProblem + first.scriptProblem, "");

    // Map 206 belongs to index 6, titled "Nebel 7", and text 7 to index 7, whose letter is "Brief
    // 8". Neither is the mission's own file, so this fails if the preview ignores the script.
    const MissionPreview& third = preview.missions[2];
    ASSERT_TRUE(third.map) << third.mapProblem;
    EXPECT_EQ(third.map->title, "Nebel 7");
    EXPECT_EQ(third.letter, "Brief 8 von Nebel");
    // The replaced script is there but names no computer player, which gives 0; a missing script
    // gives no value at all.
    EXPECT_EQ(third.computerPlayers, 0);

    struct Expected {
        int mission;
        std::string mapProblem;
        std::string textProblem;
        std::string scriptProblem;
    };
    // Rows use the index from 0. Each damaged mission has exactly one problem, so a fault in one
    // file must not spread to the other two. In the last row, 215 lies outside the campaign's maps
    // 200 to 209, and the message repeats the number.
    const Expected problems[] = {
        {4, "Karte fehlt", "", ""},
        {5, "Karte beschädigt: Block 10 ist abgeschnitten", "", ""},
        {6, "", "Text fehlt", ""},
        {8, "", "", "Skript fehlt"},
        {9, "Karte fehlt (das Skript lädt die Karte 215)", "", ""},
    };
    for (const Expected& expected : problems) {
        SCOPED_TRACE(expected.mission);
        const MissionPreview& mission = preview.missions[expected.mission];
        EXPECT_EQ(mission.mapProblem, expected.mapProblem);
        EXPECT_EQ(mission.textProblem, expected.textProblem);
        EXPECT_EQ(mission.scriptProblem, expected.scriptProblem);
        // A map and a map problem exclude each other, and the picture has pixels exactly when the
        // map was read. Index 6, lacking only its text, keeps both.
        EXPECT_EQ(mission.map.has_value(), expected.mapProblem.empty());
        EXPECT_EQ(mission.picture.rgb.empty(), !expected.mapProblem.empty());
    }
    // Without a script, the mission's own files by their fixed names.
    EXPECT_EQ(preview.missions[8].map->title, "Nebel 9");
    EXPECT_EQ(preview.missions[8].letter, "Brief 9 von Nebel");
    EXPECT_EQ(preview.missions[8].computerPlayers, std::nullopt);
    EXPECT_EQ(preview.missions[6].map->title, "Nebel 7");
    EXPECT_EQ(preview.missions[4].letter, "Brief 5 von Nebel");

    // The titles follow the scripts too, so "Nebel 7" appears at index 2 and at index 6. Missing,
    // cut or impossible maps leave an empty entry that keeps the later positions in place.
    const auto titles = tavrolin::preview::missionMapTitles(path("nebel"));
    const std::array<std::optional<std::string>, 10> expectedTitles = {
        "Nebel 1",    "Nebel 2", "Nebel 7", "Nebel 4", std::nullopt,
        std::nullopt, "Nebel 7", "Nebel 8", "Nebel 9", std::nullopt};
    EXPECT_EQ(titles, expectedTitles);
}

TEST_F(CampaignPreviewTest, stopFlag_endsBeforeTheNextMission)
{
    CampaignFileWriter::writeCampaign(dir() / "k", "K");
    // The flag is set before the call, so not even the first mission is read. The stopped mark
    // tells this empty result from a finished one.
    const std::atomic<bool> stop{true};
    const CampaignPreview preview = tavrolin::preview::previewCampaign(path("k"), &stop);
    EXPECT_TRUE(preview.stopped);
    EXPECT_TRUE(preview.missions.empty());
}
