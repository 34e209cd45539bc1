#pragma once

// Marks a place in Wine's file trace (WINEDEBUG=trace+file) with an attempt to open a file that
// does not exist, "C:\tavrolin-trace-mark\<mark>". tests/windows/long_path_trace.sh checks what
// the program hands to the file functions between the marks "begin" and "end", and leaves out
// what a test does itself before and after. Nothing elsewhere.
#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <string>
#endif

namespace tavrolin::testing {

inline void markFileTrace([[maybe_unused]] const char* mark)
{
#ifdef _WIN32
    const std::string name = std::string("C:\\tavrolin-trace-mark\\") + mark;
    const HANDLE file =
        CreateFileA(name.c_str(), 0, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
#endif
}

} // namespace tavrolin::testing
