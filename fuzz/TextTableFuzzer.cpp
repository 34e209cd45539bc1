// The text table reader: any bytes give slots or fail with a reason, never crash; every slot is
// valid UTF-8 without a "@@" left over; a table has no more slots than its list can hold, a plain
// text exactly one.
#include "Utf8Check.h"
#include "base/Errors.h"
#include "preview/TextTable.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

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
        if (!tavrolin::fuzz::isUtf8(slot) || slot.find("@@") != std::string::npos)
            std::abort();
    return 0;
}
