// The text table reader: any bytes give slots or fail with a reason, never crash; every slot is
// valid UTF-8 without a "@@" left over; a table has no more slots than its list can hold, a plain
// text exactly one.
#include "base/Errors.h"
#include "preview/TextTable.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

bool isUtf8(std::string_view text)
{
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        const std::size_t length = byte < 0x80         ? 1
                                   : (byte >> 5) == 6  ? 2
                                   : (byte >> 4) == 14 ? 3
                                   : (byte >> 3) == 30 ? 4
                                                       : 0;
        if (length == 0 || i + length > text.size())
            return false;
        for (std::size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
                return false;
        i += length;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    tavrolin::preview::TextTable table;
    try {
        table = tavrolin::preview::readTextTable(input);
    } catch (const tavrolin::Error& error) {
        if (!std::string_view(error.what()).starts_with("Text beschädigt: "))
            std::abort();
        return 0;
    }
    const bool isTable = size >= 2 && data[0] == 0xE7 && data[1] == 0xFD;
    if (isTable ? 10 + 4 * table.slotTexts.size() > size : table.slotTexts.size() != 1)
        std::abort();
    for (const std::string& slot : table.slotTexts)
        if (!isUtf8(slot) || slot.find("@@") != std::string::npos)
            std::abort();
    return 0;
}
