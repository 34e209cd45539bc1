/*
 * Converts between UTF-8 and UTF-16 with two Windows calls each way, the first to measure and the
 * second to fill a string of exactly that size.
 */
#include "base/WideText.h"

#ifdef _WIN32

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <climits>
#include <windows.h>

namespace tavrolin {

std::optional<std::wstring> wideFromUtf8(std::string_view utf8)
{
    // The Windows call fails on a length of 0, so empty text is answered here and stays distinct
    // from nullopt.
    if (utf8.empty())
        return std::wstring();
    if (utf8.size() > static_cast<std::size_t>(INT_MAX))
        return std::nullopt;
    const int size = static_cast<int>(utf8.size());
    const int length =
        MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, nullptr, 0);
    if (length <= 0)
        return std::nullopt;
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, wide.data(),
                            length) != length)
        return std::nullopt;
    return wide;
}

std::string utf8FromWide(std::wstring_view wide)
{
    // Empty input, input too long for an int and a failed measurement all give an empty string.
    if (wide.empty() || wide.size() > static_cast<std::size_t>(INT_MAX))
        return {};
    const int size = static_cast<int>(wide.size());
    const int length =
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
    if (length <= 0)
        return {};
    std::string utf8(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, utf8.data(), length, nullptr, nullptr);
    return utf8;
}

} // namespace tavrolin

#endif
