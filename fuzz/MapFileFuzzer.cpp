// The map reader and the picture: any bytes read as a map or fail with a reason, never crash;
// a map that reads has texts in valid UTF-8, a size within the limit, and a picture of exactly
// 2W × H pixels. The header alone gives the same size and title as the whole map, and the bytes
// up to where the header says the blocks end read the same map.
#include "Utf8Check.h"
#include "base/Errors.h"
#include "preview/MapFile.h"
#include "preview/MapPicture.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    namespace preview = tavrolin::preview;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    preview::MapData map;
    try {
        map = preview::readMap(input);
    } catch (const tavrolin::Error& error) {
        if (!std::string_view(error.what()).starts_with("Karte beschädigt: "))
            std::abort();
        return 0;
    }
    const preview::MapInfo& info = map.info;
    if (info.width < 1 || info.height < 1 || info.width > preview::MaxMapSide ||
        info.height > preview::MaxMapSide || !tavrolin::fuzz::isUtf8(info.title) ||
        !tavrolin::fuzz::isUtf8(info.author))
        std::abort();
    const preview::MapLayout layout =
        preview::readMapLayout(input.substr(0, preview::MapProbeBytes));
    if (layout.info.title != info.title || layout.info.width != info.width)
        std::abort();
    // A file is read no further than the header promises: that much must be enough.
    if (preview::readMap(input.substr(0, layout.blocksEnd)).info.height != info.height)
        std::abort();
    const preview::Picture picture = preview::drawMap(map);
    if (picture.width != 2 * info.width || picture.height != info.height ||
        picture.rgb.size() != static_cast<std::size_t>(picture.width) * picture.height * 3)
        std::abort();
    return 0;
}
