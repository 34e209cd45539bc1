// Names stored without their code page: UTF-8 from Linux packers comes back as written, true DOS
// and Windows names and names marked as Unicode stay as libarchive read them.
#include "archive/StoredName.h"

#include <gtest/gtest.h>

using namespace tavrolin::archive_names;

TEST(StoredNameTest, nameAsStored_undoesOnlyAReadingOfUtf8Bytes)
{
    const struct {
        const char* read;
        UndeclaredReading reading;
        const char* stored;
    } cases[] = {
        // UTF-8 bytes read as code page 850 and as Windows-1252.
        {"K├╝sten Reich/Maps/", UndeclaredReading::DosCodePage850, "Küsten Reich/Maps/"},
        {"Stra├ƒe der K├Ânige", UndeclaredReading::DosCodePage850, "Straße der Könige"},
        {"KÃ¼sten Reich", UndeclaredReading::Windows1252, "Küsten Reich"},
        {"Å\u0081Ã³dÅº", UndeclaredReading::Windows1252, "Łódź"},
        // A true DOS name, and names marked as Unicode in the archive: their bytes in the code
        // page are no UTF-8, or a letter is not in it.
        {"Kampagne ä", UndeclaredReading::DosCodePage850, "Kampagne ä"},
        {"Küsten Reich", UndeclaredReading::DosCodePage850, "Küsten Reich"},
        {"Łódź Kampagne", UndeclaredReading::DosCodePage850, "Łódź Kampagne"},
        {"Grüne Täler", UndeclaredReading::Windows1252, "Grüne Täler"},
        {"Łódź Kampagne", UndeclaredReading::Windows1252, "Łódź Kampagne"},
        // ASCII, and bytes that only start a UTF-8 letter.
        {"Maps/Miss200.wld", UndeclaredReading::DosCodePage850, "Maps/Miss200.wld"},
        {"Wüste├", UndeclaredReading::DosCodePage850, "Wüste├"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.read);
        EXPECT_EQ(nameAsStored(c.read, c.reading), c.stored);
    }
}
