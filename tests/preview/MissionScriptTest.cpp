// Mission scripts: the map, the text table, the computer opponents and the headquarters, read
// from command lines whatever their separators and remarks.
#include "preview/MissionScript.h"

#include <gtest/gtest.h>

using tavrolin::preview::mapFileName;
using tavrolin::preview::MissionScript;
using tavrolin::preview::NodePosition;
using tavrolin::preview::readMissionScript;
using tavrolin::preview::textFileName;

TEST(MissionScript, commandsRead_remarksAndSeparatorsAsTheGameWritesThem)
{
    // Several lines must have no effect: the commands behind "#", the second GLOBAL_SET_MAP, the
    // SET_HOUSE lines for building 3 and for the later 24, and the player after the byte 0x1A,
    // which ends the text. If that last one counted, there would be three computer players.
    const std::string script = "# Mission 3: the texts of mission 7\r\n"
                               "[GLOBAL_MAP_SETTINGS]\r\n"
                               "!GLOBAL_SET_MAP 205 # the island\r\n"
                               "# !LOAD_MISSION_TEXTS 2\r\n"
                               "!LOAD_MISSION_TEXTS\t7\r\n"
                               "!GLOBAL_ADD_COMPUTER_PLAYER 1, 3\r\n"
                               "!GLOBAL_ADD_COMPUTER_PLAYER 2,4 # Nubier\r\n"
                               "!GLOBAL_ADD_COMPUTER_PLAYER rot 4\r\n"
                               "[MAPCOMMANDS]\r\n"
                               "!SET_HOUSE 3, 40, 41\r\n"
                               "!SET_HOUSE 24, 10 ,\t12\r\n"
                               "!SET_HOUSE 24, 50, 51\r\n"
                               "!GLOBAL_SET_MAP 207\r\n"
                               "[ENDE]\r\n"
                               "\x1A!GLOBAL_ADD_COMPUTER_PLAYER 3 3\r\n";
    const MissionScript read = readMissionScript(script);
    EXPECT_EQ(read.map, 205);
    EXPECT_EQ(read.missionTexts, 7);
    // The line with a word where a number belongs is passed over.
    EXPECT_EQ(read.computerPlayers, 2);
    // SET_HOUSE gives building, x and y; 24 is the headquarters. The first such line wins, with
    // blanks and a tab around its comma.
    EXPECT_EQ(read.headquarters, (NodePosition{10, 12}));
}

TEST(MissionScript, scriptWithoutCommands_readsAsNone)
{
    // One command lacks its number, and the other's number is too large for a 32-bit int. Both
    // read as not given, not as 0 or a wrapped value.
    const MissionScript read = readMissionScript("[GLOBAL_MAP_SETTINGS]\n!GLOBAL_SET_MAP\n"
                                                 "!LOAD_MISSION_TEXTS 99999999999\n");
    EXPECT_EQ(read.map, std::nullopt);
    EXPECT_EQ(read.missionTexts, std::nullopt);
    EXPECT_EQ(read.computerPlayers, 0);
    EXPECT_EQ(read.headquarters, std::nullopt);
}

TEST(MissionScript, numbersNameTheCampaignsFiles)
{
    // Map numbers run from 200 to 209; the neighbours 199 and 210 name no file.
    const std::pair<int, std::optional<std::string>> maps[] = {
        {200, "MISS200.WLD"}, {209, "MISS209.WLD"}, {199, std::nullopt}, {210, std::nullopt}};
    for (const auto& [number, name] : maps)
        EXPECT_EQ(mapFileName(number), name) << number;
    // Text numbers are padded to three digits, so 7 becomes 007. The range is 0 to 999, because a
    // fourth digit or a sign would not fit the name.
    const std::pair<int, std::optional<std::string>> texts[] = {
        {0, "MISS_000.GER"},   {7, "MISS_007.GER"}, {10, "MISS_010.GER"},
        {999, "MISS_999.GER"}, {-1, std::nullopt},  {1000, std::nullopt}};
    for (const auto& [number, name] : texts)
        EXPECT_EQ(textFileName(number), name) << number;
}
