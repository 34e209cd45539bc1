/*
 * Pins down the names, folders and order of the files that make up a campaign's ten missions.
 * Missions count from 0 in the calls and from 1 in the list the user sees. The tests compare what
 * MissionFileSet returns with spelled-out paths, or its lists with its single-file functions, so a
 * wrong name shows up in the first two tests and a wrong order in the last two.
 */
#include "install/MissionFileSet.h"

#include "InstallTestSupport.h"

#include <gtest/gtest.h>
#include <set>
#include <stdexcept>

namespace tavrolin::install {
namespace {

using testing::Separator;

struct ListEntryCase {
    int entry;
    std::string map, script, text;
};

TEST(MissionFileSetTest, listEntryNamesTheFilesOfMissionOneLower)
{
    // Map numbers are the mission plus 200, scripts have four digits and texts three: entry 5 is
    // mission 4, hence Miss204, Mis_0004 and Miss_004.
    const ListEntryCase cases[] = {
        {1, "Miss200.wld", "Mis_0000.rtx", "Miss_000.ger"},
        {5, "Miss204.wld", "Mis_0004.rtx", "Miss_004.ger"},
        {10, "Miss209.wld", "Mis_0009.rtx", "Miss_009.ger"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        const int mission = MissionFileSet::missionOfListEntry(c.entry);
        EXPECT_EQ(mission, c.entry - 1);
        EXPECT_EQ(MissionFileSet::listEntryText(mission), "Mission " + std::to_string(c.entry));
        EXPECT_EQ(MissionFileSet::map(mission).fileName(), c.map);
        EXPECT_EQ(MissionFileSet::script(mission).fileName(), c.script);
        EXPECT_EQ(MissionFileSet::text(mission).fileName(), c.text);
    }
    // 0 and 11 are the nearest values outside 1 to 10. They must throw instead of giving mission
    // -1 or 10.
    EXPECT_THROW(MissionFileSet::missionOfListEntry(0), std::out_of_range);
    EXPECT_THROW(MissionFileSet::missionOfListEntry(11), std::out_of_range);
}

TEST(MissionFileSetTest, gameKeepsTheFilesUnderDataAndCampaignsDirectly)
{
    struct Case {
        MissionFile member;
        std::string game, campaign;
    };
    const Case cases[] = {
        {MissionFileSet::map(9), "\\Data\\Maps\\Miss209.wld", "\\Maps\\Miss209.wld"},
        {MissionFileSet::script(0), "\\Data\\Missions\\Mis_0000.rtx", "\\Missions\\Mis_0000.rtx"},
        {MissionFileSet::text(3), "\\Data\\Txt\\Miss_003.ger", "\\Txt\\Miss_003.ger"},
        {MissionFileSet::sharedText(), "\\Data\\Txt\\Ongame.ger", "\\Txt\\Ongame.ger"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.game);
        EXPECT_EQ(c.member.gameRelativePath(), c.game);
        EXPECT_EQ(c.member.campaignRelativePath(), c.campaign);
    }
    // The stored paths keep their backslashes on every platform; only joining them to a directory
    // brings in the platform's separator.
    const std::string s(1, Separator);
    EXPECT_EQ(MissionFileSet::map(9).inGameDirectory("S2"),
              "S2" + s + "Data" + s + "Maps" + s + "Miss209.wld");
    EXPECT_EQ(MissionFileSet::sharedText().inCampaignDirectory("K"),
              "K" + s + "Txt" + s + "Ongame.ger");
}

TEST(MissionFileSetTest, allMembersComeMapsScriptsTextsThenSharedText)
{
    const auto members = MissionFileSet::all();
    ASSERT_EQ(members.size(), 31u);
    std::set<std::string> names;
    for (size_t position = 0; position < members.size(); ++position) {
        names.insert(members[position].fileName());
        // Each kind fills a block of ten, so position 17 is the script of mission 7. Position 30
        // matches no branch and is checked after the loop.
        const int mission = static_cast<int>(position % 10);
        if (position < 10) {
            EXPECT_EQ(members[position], MissionFileSet::map(mission));
        } else if (position < 20) {
            EXPECT_EQ(members[position], MissionFileSet::script(mission));
        } else if (position < 30) {
            EXPECT_EQ(members[position], MissionFileSet::text(mission));
        }
    }
    EXPECT_EQ(members.back(), MissionFileSet::sharedText());
    // The set drops duplicates, so 31 names mean that no two members share one.
    EXPECT_EQ(names.size(), 31u);
}

TEST(MissionFileSetTest, markedMissionsKeepTheOrderAndAlwaysEndWithSharedText)
{
    MissionSelection none{};
    EXPECT_EQ(MissionFileSet::forMissions(none),
              std::vector<MissionFile>{MissionFileSet::sharedText()});

    MissionSelection some{};
    // Marked missions come grouped by kind, not by mission: both maps, then both scripts, then
    // both texts.
    some[1] = some[7] = true;
    const std::vector<MissionFile> expected = {
        MissionFileSet::map(1),      MissionFileSet::map(7),  MissionFileSet::script(1),
        MissionFileSet::script(7),   MissionFileSet::text(1), MissionFileSet::text(7),
        MissionFileSet::sharedText()};
    EXPECT_EQ(MissionFileSet::forMissions(some), expected);
}

} // namespace
} // namespace tavrolin::install
