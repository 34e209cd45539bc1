// Text tables: slotTexts found by their offsets, whatever order and sharing, and a plain text as
// the only slot; CP437 decoded and "@@" made a line break.
#include "preview/TextTable.h"

#include "base/Errors.h"

#include <gtest/gtest.h>

using tavrolin::preview::readTextTable;
using tavrolin::preview::TextTable;

namespace {

std::string u16(unsigned value)
{
    return {static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)};
}

std::string u32(unsigned value)
{
    return u16(value & 0xFFFF) + u16(value >> 16);
}

// A table of offsets (counted from byte 10) and the bytes after the offsets.
std::string table(const std::vector<unsigned>& offsets, const std::string& strings,
                  unsigned hasStrings = 1, unsigned stringBytes = 0)
{
    std::string bytes = "\xE7\xFD" + u16(static_cast<unsigned>(offsets.size())) + u16(hasStrings) +
                        u32(stringBytes);
    for (const unsigned offset : offsets)
        bytes += u32(offset);
    return bytes + strings;
}

std::string reasonOf(const std::string& bytes)
{
    try {
        readTextTable(bytes);
    } catch (const tavrolin::Error& error) {
        return error.what();
    }
    return "read without complaint";
}

} // namespace

TEST(TextTable, slotsFollowTheirOffsets)
{
    // Six slotTexts (offsets 24 bytes): strings start at offset 24.
    const std::string strings = std::string("Aufgabe: Baut ein Lager.\0", 25) +
                                "Tag 1@@@@Wir sind gestrandet.@@Der K\x94nig schweigt.";
    const TextTable text = readTextTable(table({24 + 25, 24, 0, 24, 24 + 25 + 500, 4}, strings));
    ASSERT_EQ(text.slotTexts.size(), 6u);
    EXPECT_EQ(text.slotTexts[0], "Tag 1\n\nWir sind gestrandet.\nDer König schweigt.");
    EXPECT_EQ(text.slotTexts[1], "Aufgabe: Baut ein Lager.");
    EXPECT_EQ(text.slotTexts[2], "");                         // empty slot
    EXPECT_EQ(text.slotTexts[3], "Aufgabe: Baut ein Lager."); // shared with slot 1
    EXPECT_EQ(text.slotTexts[4], "");                         // past the end
    EXPECT_EQ(text.slotTexts[5], "");                         // into the list of offsets
    EXPECT_EQ(text.slot(6), "");
}

TEST(TextTable, stringsEndWithTheirBlock_orWithTheFile)
{
    // The block is 6 bytes long: the string without NUL stops there.
    EXPECT_EQ(readTextTable(table({4}, "Hallo Welt", 1, 6)).slotTexts[0], "Hallo ");
    // A block longer than the file ends with it.
    EXPECT_EQ(readTextTable(table({4}, "Hallo Welt", 1, 900)).slotTexts[0], "Hallo Welt");
    // No block: every slot empty.
    EXPECT_EQ(readTextTable(table({4, 4}, "Hallo", 0)).slotTexts, std::vector<std::string>(2));
}

TEST(TextTable, cutHeaderOrOffsets_areDamage)
{
    EXPECT_EQ(reasonOf("\xE7\xFD\x02\x00\x01"), "Text beschädigt: der Kopf ist abgeschnitten");
    std::string cut = table({4, 8, 12}, "");
    cut.resize(cut.size() - 1);
    EXPECT_EQ(reasonOf(cut), "Text beschädigt: die Liste der 3 Einträge ist abgeschnitten");
}

// Control characters are dropped before "@@" is looked for.
TEST(TextTable, plainText_isTheOnlySlot_endsAtEndOfFileMark)
{
    const TextTable text =
        readTextTable("Liebes Tagebuch,\r\nheute@@@\x07@ging es los.\x1A\x93\x94 Rest");
    EXPECT_EQ(text.slotTexts, std::vector<std::string>{"Liebes Tagebuch,\nheute\n\nging es los."});
    EXPECT_EQ(readTextTable("").slotTexts, std::vector<std::string>{""});
}
