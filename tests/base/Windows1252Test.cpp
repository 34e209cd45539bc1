/*
 * Checks the conversion between Windows-1252 bytes and UTF-8 in both directions. The first tests
 * fix single characters, the round trip then shows that no two bytes share one, and the last test
 * covers text that has no byte in the code page. The encodable flag and isWindows1252Encodable
 * must agree there.
 */
#include "base/Windows1252.h"

#include <gtest/gtest.h>
#include <set>
#include <string>

using tavrolin::isWindows1252Encodable;
using tavrolin::utf8ToWindows1252;
using tavrolin::windows1252ToUtf8;

TEST(Windows1252, highRangeFollowsTheCodePage)
{
    // Bytes 0x80-0x9F in order; the five undefined bytes keep the C1 control of their number.
    const char* const expected[32] = {
        "€", "\u0081", "‚",      "ƒ", "„",      "…",      "†", "‡",      "ˆ", "‰", "Š",
        "‹", "Œ",      "\u008D", "Ž", "\u008F", "\u0090", "‘", "’",      "“", "”", "•",
        "–", "—",      "˜",      "™", "š",      "›",      "œ", "\u009D", "ž", "Ÿ",
    };
    for (int byte = 0x80; byte <= 0x9F; ++byte) {
        SCOPED_TRACE(byte);
        const std::string single(1, static_cast<char>(byte));
        EXPECT_EQ(windows1252ToUtf8(single), expected[byte - 0x80]);
        EXPECT_EQ(utf8ToWindows1252(expected[byte - 0x80]), single);
    }
}

TEST(Windows1252, otherBytesAreTheirOwnCodePoint)
{
    EXPECT_EQ(windows1252ToUtf8(std::string("A\0\t", 3)), std::string("A\0\t", 3));
    EXPECT_EQ(windows1252ToUtf8("\x7F\xA0\xC4\xE4\xDF\xFF"), "\u007F\u00A0Ääßÿ");
    // The literal is split because a hex escape would take the following "e" as another digit.
    EXPECT_EQ(utf8ToWindows1252("Größere Karten"), "Gr\xF6\xDF"
                                                   "ere Karten");
}

TEST(Windows1252, everyByteRoundTripsToADistinctCharacter)
{
    std::string allBytes;
    std::set<std::string> characters;
    for (int byte = 0; byte < 256; ++byte) {
        allBytes += static_cast<char>(byte);
        characters.insert(windows1252ToUtf8(std::string(1, static_cast<char>(byte))));
    }
    // 256 different results mean that no byte is lost or merged, which the way back depends on.
    EXPECT_EQ(characters.size(), 256u);
    bool encodable = false;
    EXPECT_EQ(utf8ToWindows1252(windows1252ToUtf8(allBytes), &encodable), allBytes);
    EXPECT_TRUE(encodable);
}

TEST(Windows1252, charactersOutsideTheCodePageBecomeQuestionMarks)
{
    struct Case {
        const char* name;
        std::string utf8;
        std::string expected;
    };
    const Case cases[] = {
        {"CJK character", "a漢b", "a?b"},
        {"outside the BMP", "😀", "?"},
        {"C1 control taken by the euro sign", "\u0080", "?"},
        {"stray continuation byte", "a\x80", "a?"},
        {"truncated sequence", "\xC3", "?"},
        {"overlong slash", "\xC0\xAF", "??"},
        {"surrogate half", "\xED\xA0\x80", "???"},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", "????"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // Starts as true, so the check below fails unless the call itself clears it.
        bool encodable = true;
        EXPECT_EQ(utf8ToWindows1252(testCase.utf8, &encodable), testCase.expected);
        EXPECT_FALSE(encodable);
        EXPECT_FALSE(isWindows1252Encodable(testCase.utf8));
    }
    EXPECT_TRUE(isWindows1252Encodable("Größe 10 € – „Kampagne“"));
    EXPECT_TRUE(isWindows1252Encodable(""));
}
