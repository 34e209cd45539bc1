// The reader of Wine's registry files: any bytes give a value or nothing without a crash, the
// value is valid UTF-8, and the answer does not depend on where the pieces of the file end.
#include "Utf8Check.h"
#include "gamefinder/WineRegistryReader.h"

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

const std::vector<std::string> Keys = {"Software\\Wow6432Node\\BLUE_BYTE\\SETTLERS2",
                                       "Software\\BLUE_BYTE\\SETTLERS2"};

std::optional<std::string> scan(std::string_view input, std::size_t pieceSize)
{
    tavrolin::gamefinder::WineRegistryScanner scanner(Keys, "PATH");
    for (std::size_t i = 0; i < input.size(); i += pieceSize)
        if (!scanner.feed(input.substr(i, pieceSize)))
            break;
    return scanner.finish();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const auto whole = scan(input, input.size() + 1);
    if (whole && !tavrolin::fuzz::isUtf8(*whole))
        std::abort();
    const std::size_t pieceSize = size == 0 ? 1 : 1 + data[0] % 13;
    if (scan(input, pieceSize) != whole)
        std::abort();
    return 0;
}
