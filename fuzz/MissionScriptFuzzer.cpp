// The mission script reader: any bytes read without a crash, and what they name stays in range:
// a map number gives a campaign map or none, a text number a three-digit table or none, and the
// opponents are no more than the script's lines.
#include "preview/MissionScript.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    namespace preview = tavrolin::preview;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const preview::MissionScript script = preview::readMissionScript(input);
    if (script.map) {
        const auto name = preview::mapFileName(*script.map);
        if (name.has_value() != (*script.map >= 200 && *script.map <= 209))
            std::abort();
    }
    if (script.missionTexts) {
        const auto name = preview::textFileName(*script.missionTexts);
        if (name && name->size() != 12)
            std::abort();
    }
    const auto lines = static_cast<std::size_t>(std::count(input.begin(), input.end(), '\n')) + 1;
    if (script.computerPlayers < 0 || static_cast<std::size_t>(script.computerPlayers) > lines)
        std::abort();
    return 0;
}
