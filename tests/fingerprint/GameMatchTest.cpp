// The match rules on fingerprints made up in place, and a whole scan over real folders.
#include "fingerprint/FingerprintCache.h"
#include "fingerprint/GameMatch.h"
#include "support/TempDirTest.h"
#include "support/MissionFolderWriter.h"

#include <gtest/gtest.h>

using namespace tavrolin::fingerprint;

namespace {

// A fingerprint whose member at each position hashes to the tag and the position.
FolderFingerprint fingerprintOf(std::uint64_t tag)
{
    // Each position gets its own value, so fingerprints with different tags differ everywhere:
    // position 3 is {1, 3} under tag 1 and {2, 3} under tag 2.
    FolderFingerprint fingerprint;
    for (int position = 0; position < MemberCount; ++position)
        fingerprint[position] = FileHash{tag, static_cast<std::uint64_t>(position)};
    return fingerprint;
}

// Missions count from 0 here and from 1 in the displayed text. Mission 4 has its map at position
// 4, its script at 14 and its text at 24, and is shown as "5". The text shared by the missions
// takes the last position.
constexpr int SharedText = MemberCount - 1;
constexpr int Map(int mission) { return mission; }
constexpr int Script(int mission) { return 10 + mission; }
constexpr int Text(int mission) { return 20 + mission; }

// One row of the table: the two fingerprints to compare, the match they must give and the exact
// wording describe() must make of it, which is empty when nothing matches.
struct MatchCase {
    const char* name;
    FolderFingerprint game;
    FolderFingerprint folder;
    GameMatch expected;
    const char* text;
};

// The game holds the campaign "1", except where a case changes it.
std::vector<MatchCase> matchCases()
{
    const FolderFingerprint campaign = fingerprintOf(1);
    const FolderFingerprint other = fingerprintOf(2);
    std::vector<MatchCase> cases;

    cases.push_back({"whole match", campaign, campaign, {GameMatch::Kind::Whole, {}},
                     "Im Spiel installiert"});
    cases.push_back({"nothing shared", campaign, other, {}, ""});

    // Starts out foreign everywhere, then takes positions 1, 11, 21 and 4, 14, 24 from the game's
    // campaign.
    FolderFingerprint twoMissions = other;
    for (const int mission : {1, 4})
        for (const int position : {Map(mission), Script(mission), Text(mission)})
            twoMissions[position] = campaign[position];
    // Needed for any match at all: the case "shared text differing" undoes just this line and
    // expects nothing.
    twoMissions[SharedText] = campaign[SharedText];
    cases.push_back({"partial match", campaign, twoMissions, {GameMatch::Kind::Partial, {1, 4}},
                     "Im Spiel: Missionen 2, 5"});

    // Only position 24 goes back to the foreign hash. Mission 4 still shares its map and script
    // but drops out, and the wording changes to the singular "Mission".
    FolderFingerprint oneMission = twoMissions;
    oneMission[Text(4)] = other[Text(4)];
    cases.push_back({"a mission counts only with all three files", campaign, oneMission,
                     {GameMatch::Kind::Partial, {1}}, "Im Spiel: Mission 2"});

    FolderFingerprint sharedDiffers = twoMissions;
    sharedDiffers[SharedText] = other[SharedText];
    cases.push_back({"shared text differing", campaign, sharedDiffers, {}, ""});

    FolderFingerprint allButShared = campaign;
    allButShared[SharedText] = other[SharedText];
    cases.push_back({"all missions but another shared text", campaign, allButShared, {}, ""});

    // Here the game is the incomplete side. Losing position 9 costs mission 9 and turns the whole
    // match into a partial one.
    FolderFingerprint gameWithoutMap = campaign;
    gameWithoutMap[Map(9)].reset();
    cases.push_back({"a file missing in the game", gameWithoutMap, campaign,
                     {GameMatch::Kind::Partial, {0, 1, 2, 3, 4, 5, 6, 7, 8}},
                     "Im Spiel: Missionen 1, 2, 3, 4, 5, 6, 7, 8, 9"});

    // Two empty optionals compare equal in C++, so a plain == would count mission 0 as present.
    // The rule also asks that the hash exists, even when both fingerprints are identical.
    FolderFingerprint bothWithoutMap = campaign;
    bothWithoutMap[Map(0)].reset();
    cases.push_back({"missing on both sides is not equal", bothWithoutMap, bothWithoutMap,
                     {GameMatch::Kind::Partial, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
                     "Im Spiel: Missionen 2, 3, 4, 5, 6, 7, 8, 9, 10"});

    FolderFingerprint gameWithoutShared = campaign;
    gameWithoutShared[SharedText].reset();
    cases.push_back({"the game's shared text missing", gameWithoutShared, campaign, {}, ""});

    cases.push_back({"an empty folder", campaign, FolderFingerprint{}, {}, ""});
    return cases;
}

} // namespace

TEST(GameMatchTest, matchRules_table)
{
    for (const MatchCase& testCase : matchCases()) {
        SCOPED_TRACE(testCase.name);
        const GameMatch match = matchWithGame(testCase.game, testCase.folder);
        EXPECT_EQ(match, testCase.expected);
        EXPECT_EQ(describe(match), testCase.text);
    }
}

// The cache is made on the first call and kept for the rest of the test, so repeated scans within
// one test share it.
class GameScanTest : public tavrolin::testing::TempDirTest {
protected:
    FingerprintCache& cache()
    {
        if (!m_cache)
            m_cache = std::make_unique<FingerprintCache>(path("cache/fingerprints.sqlite3"));
        return *m_cache;
    }

private:
    std::unique_ptr<FingerprintCache> m_cache;
};

TEST_F(GameScanTest, scanGame_marksEveryNodeFolderThatEqualsTheGame)
{
    using tavrolin::testing::MissionFolderWriter;
    // The game lies in folders of another case, as copied from Windows media.
    MissionFolderWriter::writeGame(path("spiel"), "original", /*upperCaseFolders=*/true);
    MissionFolderWriter::writeCampaign(path("morvanta"), "morvanta");
    MissionFolderWriter::writeCampaign(path("backup"), "original");
    // Order matters: the folder is first filled with foreign content, then missions 2 and 7 and
    // the shared text are overwritten with the game's.
    MissionFolderWriter::writeCampaign(path("halb"), "morvanta");
    for (const int mission : {2, 7})
        MissionFolderWriter::writeMission(path("halb"), "original", mission);
    MissionFolderWriter::writeSharedText(path("halb"), "original");

    GameScanRequest request;
    request.gameFolder = path("spiel");
    // Results are checked by their index in this list: 1 and 3 are the same folder, and 4 does not
    // exist.
    request.folders = {path("morvanta"), path("backup"), path("halb"), path("backup"),
                       path("fehlt")};
    ScanStatistics statistics;
    const GameScanResult result = scanGame(request, cache(), nullptr, &statistics);

    EXPECT_TRUE(result.answered);
    EXPECT_FALSE(result.stopped);
    ASSERT_EQ(result.matches.size(), 5u);
    EXPECT_EQ(result.matches[0], GameMatch{});
    // A backup matches like any campaign; two nodes with the same folder both match.
    EXPECT_EQ(result.matches[1].kind, GameMatch::Kind::Whole);
    EXPECT_EQ(result.matches[3].kind, GameMatch::Kind::Whole);
    // Missions 2 and 7 from above, counted from 1.
    EXPECT_EQ(describe(result.matches[2]), "Im Spiel: Missionen 3, 8");
    EXPECT_EQ(result.matches[4], GameMatch{});
    // The game and three distinct folders; the missing one has nothing to read.
    EXPECT_EQ(statistics.filesHashed, 4 * MemberCount);
}

TEST_F(GameScanTest, noGameFolder_answersNothing)
{
    using tavrolin::testing::MissionFolderWriter;
    MissionFolderWriter::writeCampaign(path("morvanta"), "morvanta");
    // Two ways to have no game: no folder set, and a path that does not exist.
    for (const std::string& gameFolder : {std::string(), path("nirgends")}) {
        SCOPED_TRACE(gameFolder);
        ScanStatistics statistics;
        const GameScanResult result =
            scanGame({gameFolder, {path("morvanta")}}, cache(), nullptr, &statistics);
        EXPECT_FALSE(result.answered);
        // Even without an answer there is one entry per requested folder, left at "no match".
        EXPECT_EQ(result.matches, std::vector<GameMatch>(1));
        // The campaign folder exists, yet none of its files is read when there is no game to
        // compare with.
        EXPECT_EQ(statistics.filesHashed, 0);
    }
}

TEST_F(GameScanTest, stopFlag_endsTheScanWithoutAnAnswer)
{
    using tavrolin::testing::MissionFolderWriter;
    MissionFolderWriter::writeGame(path("spiel"), "original");
    MissionFolderWriter::writeCampaign(path("backup"), "original");
    // Set before the scan starts, so the outcome does not depend on timing. The two folders hold
    // the same content, so without the flag they would match.
    const std::atomic<bool> stop{true};
    const GameScanResult result = scanGame({path("spiel"), {path("backup")}}, cache(), &stop);
    EXPECT_TRUE(result.stopped);
    EXPECT_FALSE(result.answered);
    EXPECT_EQ(result.matches, std::vector<GameMatch>(1));
}
