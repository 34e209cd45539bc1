/*
 * Checks the decoding of code page 437 to UTF-8, with the upper 128 bytes compared in order as one
 * string.
 */
#include "base/Cp437.h"

#include <gtest/gtest.h>
#include <string>

using tavrolin::cp437ToUtf8;

TEST(Cp437, upperHalfFollowsTheCodePage)
{
    std::string upperHalf;
    for (int byte = 0x80; byte <= 0xFF; ++byte)
        upperHalf += static_cast<char>(byte);
    EXPECT_EQ(cp437ToUtf8(upperHalf),
              "ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐"
              "└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0");
}

TEST(Cp437, lowerHalfStaysAscii_germanWordsDecode)
{
    // The explicit length 7 carries the text past its zero byte, where a plain literal would end.
    EXPECT_EQ(cp437ToUtf8(std::string("A\0\t\r\n\x1A~", 7)), std::string("A\0\t\r\n\x1A~", 7));
    EXPECT_EQ(cp437ToUtf8("Gr\x94\xE1"
                          "ere Stra\xE1"
                          "en \x8E\x99\x9A \x84\x94\x81"),
              "Größere Straßen ÄÖÜ äöü");
}
