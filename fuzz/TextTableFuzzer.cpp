// The text table reader: any bytes give slots or fail with a reason, never crash; every slot is
// valid UTF-8 without a "@@" left over; a table has no more slots than its list can hold, a plain
// text exactly one.
#include "Utf8Check.h"
#include "base/Errors.h"
#include "preview/TextTable.h"

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::optional<tavrolin::preview::TextTable> table;
    try {
        table.emplace(tavrolin::preview::readTextTable(input));
    } catch (const tavrolin::Error& error) {
        if (!std::string_view(error.what()).starts_with("Text beschädigt: "))
            std::abort();
        return 0;
    }
    const bool isTable = size >= 2 && data[0] == 0xE7 && data[1] == 0xFD;
    if (isTable ? 10 + 4 * table->slotCount() > size : table->slotCount() != 1)
        std::abort();
    // One slot past the end too: a slot the table does not have is empty.
    for (std::size_t index = 0; index <= table->slotCount(); ++index) {
        const std::string slot = table->slot(index);
        if (!tavrolin::fuzz::isUtf8(slot) || slot.find("@@") != std::string::npos ||
            (index == table->slotCount() && !slot.empty()))
            std::abort();
    }
    return 0;
}
