#pragma once

#include "support/MapFileWriter.h"

#include <filesystem>
#include <string>
#include <vector>

namespace tavrolin::testing {

// A campaign folder with real mission files: maps in the game's layout, scripts and text tables,
// under "Maps", "Missions" and "Txt".
struct CampaignFileWriter {
    // A text table whose entries hold these strings (code page 437), one after the other.
    static std::string textTable(const std::vector<std::string>& entries)
    {
        std::string offsets;
        std::string strings;
        const size_t listBytes = 4 * entries.size();
        for (const std::string& slot : entries) {
            std::string offset(4, '\0');
            MapFileWriter::putU32(offset, 0,
                                  static_cast<std::uint32_t>(listBytes + strings.size()));
            offsets += offset;
            strings += slot;
            strings += '\0';
        }
        std::string header = "\xE7\xFD";
        header.append(6, '\0');
        MapFileWriter::putU16(header, 2, static_cast<std::uint16_t>(entries.size()));
        MapFileWriter::putU16(header, 4, 1);
        header.append(2, '\0');
        MapFileWriter::putU32(header, 6, static_cast<std::uint32_t>(strings.size()));
        return header + offsets + strings;
    }

    // Missions 0 to 9 by their fixed names, in the folder's "Maps", "Missions", "Txt".
    static std::filesystem::path mapFile(const std::filesystem::path& folder, int mission)
    {
        return folder / "Maps" / ("Miss20" + std::to_string(mission) + ".wld");
    }
    static std::filesystem::path scriptFile(const std::filesystem::path& folder, int mission)
    {
        return folder / "Missions" / ("Mis_000" + std::to_string(mission) + ".rtx");
    }
    static std::filesystem::path textFile(const std::filesystem::path& folder, int mission)
    {
        return folder / "Txt" / ("Miss_00" + std::to_string(mission) + ".ger");
    }

    // The plain script of a mission that loads its own map and texts, with opponents.
    static std::string script(int mission, int opponents)
    {
        std::string text = "[GLOBAL_MAP_SETTINGS]\r\n!GLOBAL_SET_MAP 20" + std::to_string(mission) +
                           "\r\n!LOAD_MISSION_TEXTS " + std::to_string(mission) + "\r\n";
        for (int opponent = 0; opponent < opponents; ++opponent)
            text += "!GLOBAL_ADD_COMPUTER_PLAYER " + std::to_string(opponent + 1) + " 2\r\n";
        return text + "[MAPCOMMANDS]\r\n!SET_HOUSE 24, 3, 2\r\n[ENDE]\r\n\x1A";
    }

    // Ten whole missions: map "<name> <N>" (N from 1) of 8 × 6 nodes, a script with N % 4
    // opponents, and a letter "Brief <N> von <name>" with the task "Aufgabe <N>".
    static void writeCampaign(const std::filesystem::path& folder, const std::string& name)
    {
        for (int mission = 0; mission < 10; ++mission) {
            const std::string number = std::to_string(mission + 1);
            MapFileWriter map(8, 6);
            map.title = name + " " + number;
            map.writeTo(mapFile(folder, mission));
            MapFileWriter::writeBytes(scriptFile(folder, mission),
                                      script(mission, (mission + 1) % 4));
            MapFileWriter::writeBytes(
                textFile(folder, mission),
                textTable({"Brief " + number + " von " + name, "Aufgabe " + number}));
        }
    }
};

} // namespace tavrolin::testing
