// The Windows-1252 codec both ways: every byte string decodes and encodes back unchanged, and
// any text, valid UTF-8 or not, encodes without a crash into as many bytes as it has characters
// at most.
#include "base/Windows1252.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    const std::string decoded = tavrolin::windows1252ToUtf8(input);
    bool encodable = false;
    if (tavrolin::utf8ToWindows1252(decoded, &encodable) != input || !encodable)
        std::abort();

    const std::string encoded = tavrolin::utf8ToWindows1252(input, &encodable);
    if (encoded.size() > input.size())
        std::abort();
    if (tavrolin::isWindows1252Encodable(input) != encodable)
        std::abort();
    return 0;
}
