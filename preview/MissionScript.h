#pragma once

#include "preview/MapFile.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tavrolin::preview {

// What a preview takes from a mission script (MIS_000N.RTX). Commands are lines
// "!KEYWORD a b c" with numbers separated by blanks, tabs or commas; "#" starts a remark, also
// at the end of a command line; 0x1A ends the script. A command whose numbers do not read is
// passed over: a script never fails to read.
struct MissionScript {
    // "!GLOBAL_SET_MAP n": the map the mission loads (the first such command).
    std::optional<int> map;
    // "!LOAD_MISSION_TEXTS n": the text table the mission loads (the first).
    std::optional<int> missionTexts;
    // One for each "!GLOBAL_ADD_COMPUTER_PLAYER colour leader".
    int computerPlayers = 0;
    // "!SET_HOUSE 24, x, y": where the player's headquarters stands (the first).
    std::optional<NodePosition> headquarters;
};

MissionScript readMissionScript(std::string_view bytes);
// The same from a file; throws "Skript nicht lesbar" when it cannot be read, and refuses a file
// larger than MaxScriptFileBytes.
inline constexpr std::uint64_t MaxScriptFileBytes = 16 << 20;
MissionScript readMissionScriptFile(const std::string& utf8Path);

// The campaign's map file a map number names: 200 to 209 are "MISS200.WLD" to "MISS209.WLD";
// none for other numbers, which name no map of the campaign.
std::optional<std::string> mapFileName(int number);
// The text table a text number names: "MISS_00n.GER", three digits ("MISS_010.GER"); none
// outside 0 to 999.
std::optional<std::string> textFileName(int number);

} // namespace tavrolin::preview
