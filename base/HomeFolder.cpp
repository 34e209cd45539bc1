/*
 * Finds the user's home folder from the environment, or failing that, outside Windows, from the
 * password database, and puts it in place of a leading "~". An empty home means unknown, and
 * expandHome then hands its text back untouched.
 */
#include "base/HomeFolder.h"

#include <cstdlib>

#ifdef _WIN32
#include <windows.h>
#else
#include <pwd.h>
#include <unistd.h>
#endif

namespace tavrolin {

std::string homeFolder()
{
#ifdef _WIN32
    // The variable holds UTF-16 on Windows; the narrow getenv would give the ANSI code page.
    const DWORD length = GetEnvironmentVariableW(L"USERPROFILE", nullptr, 0);
    if (length == 0)
        return {};
    std::wstring wide(length, L'\0');
    const DWORD written = GetEnvironmentVariableW(L"USERPROFILE", wide.data(), length);
    // The first call's length counts the terminating null, the second call's result does not, so
    // this cuts it off.
    wide.resize(written);
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                          nullptr, 0, nullptr, nullptr);
    std::string home(static_cast<size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), home.data(), bytes,
                        nullptr, nullptr);
    return home;
#else
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir)
        return entry->pw_dir;
    return {};
#endif
}

std::string expandHome(const std::string& folder)
{
    if (folder.empty() || folder[0] != '~')
        return folder;
    // Only a "~" that is a whole path component counts: "~alt/x" stays as it is.
    const bool separatorNext = folder.size() == 1 || folder[1] == '/'
#ifdef _WIN32
                               || folder[1] == '\\'
#endif
        ;
    if (!separatorNext)
        return folder;
    std::string home = homeFolder();
    if (home.empty())
        return folder;
    // With home "/home/a/" and folder "~/x" this avoids "/home/a//x"; the size check keeps a bare
    // "/" from becoming empty.
    while (home.size() > 1 && (home.back() == '/' || home.back() == '\\'))
        home.pop_back();
    std::string rest = folder.substr(1);
#ifdef _WIN32
    for (char& c : rest)
        if (c == '/')
            c = '\\';
#endif
    return home + rest;
}

} // namespace tavrolin
