// The form in which Windows' wide file functions take a path of any length.
#ifdef _WIN32

#include "base/PlatformFile.h"

#include <gtest/gtest.h>

using tavrolin::platform_file::systemPath;
using tavrolin::platform_file::systemPathFromUtf8;

TEST(SystemPathTest, longPaths_takeTheExtendedForm_othersStayAsTheyAre)
{
    const std::wstring level(70, L'x');
    const std::wstring longTail = level + L"\\" + level + L"\\" + level + L"\\" + level;
    const struct {
        std::wstring given;
        std::wstring expected;
    } cases[] = {
        {L"C:\\Spiele\\S2\\DATA\\MAPS\\MISS200.WLD", L"C:\\Spiele\\S2\\DATA\\MAPS\\MISS200.WLD"},
        {L"C:\\" + longTail, L"\\\\?\\C:\\" + longTail},
        // Separators made backslashes, doubled ones single, "." and ".." resolved, no trailing one.
        {L"C:/" + level + L"//" + level + L"/./weg/../" + level + L"/" + level + L"\\",
         L"\\\\?\\C:\\" + longTail},
        {L"\\\\server\\share\\" + longTail, L"\\\\?\\UNC\\server\\share\\" + longTail},
        {L"\\\\?\\C:\\" + longTail, L"\\\\?\\C:\\" + longTail},
        // Relative: the system adds the working folder, which cannot be that long.
        {longTail, longTail},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.given.begin(), c.given.end()));
        EXPECT_EQ(systemPath(std::filesystem::path(c.given)), c.expected);
    }
    EXPECT_EQ(systemPathFromUtf8("C:\\Spiele\\Grüne Täler"), L"C:\\Spiele\\Grüne Täler");
}

#endif
