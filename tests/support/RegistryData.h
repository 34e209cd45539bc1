#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace tavrolin::testing {

// Raw value data holding exactly the bytes of text.
inline std::vector<std::uint8_t> bytes(std::string_view text)
{
    return {text.begin(), text.end()};
}

// String data as the registry keeps it: the text with its terminating zero.
inline std::vector<std::uint8_t> text(std::string_view value)
{
    std::vector<std::uint8_t> data(value.begin(), value.end());
    data.push_back(0);
    return data;
}

} // namespace tavrolin::testing
