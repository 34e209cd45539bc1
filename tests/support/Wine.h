#pragma once

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#endif

namespace tavrolin::testing {

// Whether the tests run under Wine rather than Windows. A few behaviours of Wine's registry
// differ from Windows' (values enumerate sorted by name, key names may exceed 255 characters);
// the tests of those behaviours hold only on Windows itself.
inline bool runningUnderWine()
{
#ifdef _WIN32
    const HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version") != nullptr;
#else
    return false;
#endif
}

} // namespace tavrolin::testing
