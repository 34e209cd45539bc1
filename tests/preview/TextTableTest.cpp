// Text tables: slots found by their offsets, whatever order and sharing, and a plain text as
// the only slot; CP437 decoded and "@@" made a line break; only the slots asked for decoded, and
// only so much of each.
#include "preview/TextTable.h"

#include "base/Errors.h"
#include "support/ChildProcess.h"

#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/resource.h>
#endif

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

// Every slot of the table, decoded.
std::vector<std::string> slotsOf(const TextTable& text)
{
    std::vector<std::string> slots;
    for (std::size_t slot = 0; slot < text.slotCount(); ++slot)
        slots.push_back(text.slot(slot));
    return slots;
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
    // Six slots (offsets 24 bytes): strings start at offset 24.
    const std::string strings = std::string("Aufgabe: Baut ein Lager.\0", 25) +
                                "Tag 1@@@@Wir sind gestrandet.@@Der K\x94nig schweigt.";
    const TextTable text = readTextTable(table({24 + 25, 24, 0, 24, 24 + 25 + 500, 4}, strings));
    ASSERT_EQ(text.slotCount(), 6u);
    EXPECT_EQ(text.slot(0), "Tag 1\n\nWir sind gestrandet.\nDer König schweigt.");
    EXPECT_EQ(text.slot(1), "Aufgabe: Baut ein Lager.");
    EXPECT_EQ(text.slot(2), "");                         // empty slot
    EXPECT_EQ(text.slot(3), "Aufgabe: Baut ein Lager."); // shared with slot 1
    EXPECT_EQ(text.slot(4), "");                         // past the end
    EXPECT_EQ(text.slot(5), "");                         // into the list of offsets
    EXPECT_EQ(text.slot(6), "");
}

TEST(TextTable, stringsEndWithTheirBlock_orWithTheFile)
{
    // The block is 6 bytes long: the string without NUL stops there.
    EXPECT_EQ(readTextTable(table({4}, "Hallo Welt", 1, 6)).slot(0), "Hallo ");
    // A block longer than the file ends with it.
    EXPECT_EQ(readTextTable(table({4}, "Hallo Welt", 1, 900)).slot(0), "Hallo Welt");
    // No block: every slot empty.
    EXPECT_EQ(slotsOf(readTextTable(table({4, 4}, "Hallo", 0))), std::vector<std::string>(2));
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
    EXPECT_EQ(slotsOf(text), std::vector<std::string>{"Liebes Tagebuch,\nheute\n\nging es los."});
    EXPECT_EQ(slotsOf(readTextTable("")), std::vector<std::string>{""});
}

// A text of megabytes without a line break shows its beginning: the slot ends in "…" after the
// first MaxSlotBytes bytes, in a table as in a plain text. A text of exactly that size is whole.
TEST(TextTable, longText_isCutAfterItsFirstBytes)
{
    using tavrolin::preview::MaxSlotBytes;
    const std::string whole(MaxSlotBytes, 'a');
    const std::string longer = whole + std::string(3 << 20, 'b');
    const std::string cut = whole + "…";
    struct Case {
        const char* name;
        std::string bytes;
        std::string expected;
    };
    const Case cases[] = {
        {"table", table({4}, longer), cut},
        {"plain text", longer + "\x1A", cut},
        {"exactly the most", table({4}, whole + std::string(1, '\0') + "b"), whole},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(readTextTable(c.bytes).slot(0), c.expected);
    }
}

#ifndef _WIN32
// 65,535 slots that all name one string of 8 KB: reading the table and the slots shown takes
// memory of the order of the file, not of every slot decoded (half a gigabyte here). Run in a
// child whose address space allows 256 MB more than it has.
TEST(TextTable, manySlotsOnOneString_takeMemoryOfTheFileOnly)
{
    const std::vector<unsigned> offsets(65535, 4 * 65535);
    const std::string bytes = table(offsets, std::string(8 << 10, 'x') + std::string(1, '\0'));
    const tavrolin::testing::ChildEnd end = tavrolin::testing::runInChild([&] {
        std::size_t virtualKb = 0;
        std::ifstream status("/proc/self/status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("VmSize:", 0) == 0)
                virtualKb = std::stoul(line.substr(7));
        const rlim_t limit = (virtualKb << 10) + (rlim_t(256) << 20);
        const rlimit bound{limit, limit};
        if (virtualKb == 0 || setrlimit(RLIMIT_AS, &bound) != 0)
            return 3;
        const TextTable text = readTextTable(bytes);
        return text.slotCount() == 65535 && text.slot(0).size() == (8u << 10) &&
                       text.slot(65534) == text.slot(1)
                   ? 0
                   : 1;
    }, 60);
    EXPECT_TRUE(end.succeeded()) << end.describe();
}
#endif
