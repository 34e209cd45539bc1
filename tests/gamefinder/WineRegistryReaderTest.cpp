// Reading the game's PATH from Wine's text registry format: one table of hand-written files for
// the format's cases, then the file reader's refusals (no regular file, huge, changed while read).
#include "gamefinder/WineRegistryReader.h"
#include "support/TempDirTest.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using tavrolin::gamefinder::readWineRegistryFile;
using tavrolin::gamefinder::WineRegistryScanner;

// The order is a ranking. The 32-bit view comes first and wins in a 64-bit prefix wherever it
// stands in the file; the key itself answers only when the view has no PATH. Backslashes are
// single here, while the file's text has them doubled.
const std::vector<std::string> GameKeys = {"Software\\Wow6432Node\\BLUE_BYTE\\SETTLERS2",
                                           "Software\\BLUE_BYTE\\SETTLERS2"};

// The #arch line decides whether the 32-bit view counts: after win64 it wins over the key itself,
// after win32 (Head32) it is ignored even when the file has one.
const std::string Head = "WINE REGISTRY Version 2\n;; All keys relative to REGISTRY\\\\Machine\n\n"
                         "#arch=win64\n\n";
const std::string Head32 = "WINE REGISTRY Version 2\n;; All keys relative to REGISTRY\\\\Machine\n\n"
                           "#arch=win32\n\n";
// Ends right after the #time line, so a value can be appended directly. That line stands between
// the key and its values, so the cases built on this text also check that it is passed over.
const std::string Wow = "[Software\\\\Wow6432Node\\\\BLUE_BYTE\\\\SETTLERS2] 1797398786\n"
                        "#time=1dd8d1dff0b6ea2\n";
// Has no #time line, so the table covers keys with and without one.
const std::string Plain = "[Software\\\\BLUE_BYTE\\\\SETTLERS2] 1797398786\n";

// Feeds the content in pieces and returns what the scanner found. The last piece may be shorter:
// 10 bytes at piece size 7 go in as 7 and 3. pieceSize must not be 0, or the loop would not
// advance.
std::optional<std::string> scan(const std::string& content, std::size_t pieceSize)
{
    WineRegistryScanner scanner(GameKeys, "PATH");
    // Empty content makes no call to feed() at all, so finish() has to cope with a scanner that
    // has seen nothing. A false from feed() means that no more input is wanted; it says nothing
    // about success.
    for (std::size_t i = 0; i < content.size(); i += pieceSize)
        if (!scanner.feed(std::string_view(content).substr(i, pieceSize)))
            break;
    return scanner.finish();
}

struct Case {
    const char* name;
    std::string content;
    // Nothing found and an empty text are different answers: PATH="" expects "", a dword expects
    // nullopt.
    std::optional<std::string> expected;
};

// The C++ literals double each backslash once more than the file does. An \x escape takes at most
// four hex digits: \x00e4b is ä followed by the letter b, and \x005fBYTE is _BYTE. Octal \101 is
// 65, the letter A. The pair \xd83d\xde00 joins to U+1F600, four bytes in UTF-8. The "binary" case
// passes its length because its zeros would otherwise end the string early. Names must stay
// distinct after the replacement of punctuation below, since they become test names.
const Case Cases[] = {
    {"32-bit view of a 64-bit prefix", Head + Wow + "\"PATH\"=\"C:\\\\S2\"\n", "C:\\S2"},
    {"32-bit prefix", Head32 + Plain + "\"PATH\"=\"C:\\\\S2\"\n", "C:\\S2"},
    {"the key of a 64-bit program", Head + Plain + "\"PATH\"=\"C:\\\\S2\"\n", "C:\\S2"},
    {"32-bit view wins over the key itself",
     Head + Plain + "\"PATH\"=\"C:\\\\Alt\"\n\n" + Wow + "\"PATH\"=\"C:\\\\S2\"\n", "C:\\S2"},
    {"key itself when the view has no PATH",
     Head + Plain + "\"PATH\"=\"C:\\\\Alt\"\n\n" + Wow + "\"Other\"=\"x\"\n", "C:\\Alt"},
    {"32-bit prefix ignores a stray view",
     Head32 + Plain + "\"PATH\"=\"C:\\\\S2\"\n\n" + Wow + "\"PATH\"=\"C:\\\\Wrong\"\n", "C:\\S2"},
    {"names without case",
     Head + "[software\\\\wow6432NODE\\\\blue_byte\\\\Settlers2] 1\n\"path\"=\"C:\\\\S2\"\n",
     "C:\\S2"},
    {"escaped key name", Head + "[Software\\\\BLUE\\x005fBYTE\\\\SETTLERS2] 1\n\"PATH\"=\"C:\\\\S2\"\n",
     "C:\\S2"},
    {"escapes in the text",
     Head + Wow + "\"PATH\"=\"C:\\\\Spiele\\\\\\\"S2\\\" M\\xfcller \\x00e4b\\tx\\101\"\n",
     "C:\\Spiele\\\"S2\" Müller äb\txA"},
    {"character beyond the basic plane", Head + Wow + "\"PATH\"=\"C:\\\\\\xd83d\\xde00\"\n",
     "C:\\\xF0\x9F\x98\x80"},
    {"lone surrogate is no text", Head + Wow + "\"PATH\"=\"C:\\\\\\xd83d\"\n", std::nullopt},
    {"text ends at its first zero", Head + Wow + "\"PATH\"=\"C:\\\\S2\\0junk\"\n", "C:\\S2"},
    {"expandable string, not expanded", Head + Wow + "\"PATH\"=str(2):\"%ProgramFiles%\\\\S2\"\n",
     "%ProgramFiles%\\S2"},
    {"string as UTF-16 over continued lines",
     Head + Wow + "\"PATH\"=hex(1):43,00,3a,00,5c,00,\\\n  53,00,32,00,00,00\n", "C:\\S2"},
    {"expandable string in hex", Head + Wow + "\"PATH\"=hex(2):43,00,3a,00,5c,00,58,00,00,00\n",
     "C:\\X"},
    {"CRLF line ends", "WINE REGISTRY Version 2\r\n\r\n[Software\\\\BLUE_BYTE\\\\SETTLERS2] 1\r\n"
                       "\"PATH\"=\"C:\\\\S2\"\r\n",
     "C:\\S2"},
    {"later value of the same name replaces", Head + Wow + "\"PATH\"=\"C:\\\\A\"\n\"Path\"=\"C:\\\\B\"\n",
     "C:\\B"},
    {"last line without its end", Head + Wow + "\"PATH\"=\"C:\\\\S2\"", "C:\\S2"},
    {"empty text", Head + Wow + "\"PATH\"=\"\"\n", ""},
    {"dword is no text", Head + Wow + "\"PATH\"=dword:0000002a\n", std::nullopt},
    {"binary is no text", Head + Wow + "\"PATH\"=hex:43,3a,5c\n", std::nullopt},
    {"multi-string is no text", Head + Wow + "\"PATH\"=str(7):\"C:\\\\S2\"\n", std::nullopt},
    {"default value is not PATH", Head + Wow + "@=\"C:\\\\S2\"\n", std::nullopt},
    {"value of a subkey", Head + "[Software\\\\BLUE_BYTE\\\\SETTLERS2\\\\Sub] 1\n\"PATH\"=\"C:\\\\S2\"\n",
     std::nullopt},
    {"key with a longer name", Head + "[Software\\\\BLUE_BYTE\\\\SETTLERS22] 1\n\"PATH\"=\"C:\\\\S2\"\n",
     std::nullopt},
    {"value before any key", Head + "\"PATH\"=\"C:\\\\S2\"\n", std::nullopt},
    {"value of the next key", Head + Wow + "\n[Software\\\\Other] 1\n\"PATH\"=\"C:\\\\S2\"\n",
     std::nullopt},
    {"truncated inside the text", Head + Wow + "\"PATH\"=\"C:\\\\Gam", std::nullopt},
    {"truncated inside continued hex", Head + Wow + "\"PATH\"=hex(1):43,00,3a,00,\\\n", std::nullopt},
    {"malformed hex", Head + Wow + "\"PATH\"=hex(1):43,zz\n", std::nullopt},
    {"no header", Wow + "\"PATH\"=\"C:\\\\S2\"\n", std::nullopt},
    {"another format's header", "REGEDIT4\n\n" + Wow + "\"PATH\"=\"C:\\\\S2\"\n", std::nullopt},
    {"binary", std::string("\x7f" "ELF\x02\x01\x01\0\0\0\n[\xff\xfe\n\"PATH\"=\"", 20),
     std::nullopt},
    {"empty file", "", std::nullopt},
    {"overlong line in the key is skipped",
     Head + Wow + "\"PATH\"=\"C:\\\\" + std::string(WineRegistryScanner::MaxLineLength, 'a') +
         "\"\n",
     std::nullopt},
};

// googletest finds this function through the namespace of Case, so it has to stay beside the type.
// A failing case is then printed by its name and not as raw bytes.
void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.name;
}

class WineRegistryFormat : public ::testing::TestWithParam<Case> {};

// A piece size of 1 puts a boundary inside each escape, CRLF pair and key name, 7 puts boundaries
// at shifting places, and 1 << 20 hands a short content over whole.
TEST_P(WineRegistryFormat, findsTheTextOrNothing_inEveryPieceSize)
{
    const Case& c = GetParam();
    // The answer must not depend on where the file's pieces end.
    for (const std::size_t pieceSize : {std::size_t{1}, std::size_t{7}, std::size_t{1} << 20})
        EXPECT_EQ(scan(c.content, pieceSize), c.expected) << "piece size " << pieceSize;
}

INSTANTIATE_TEST_SUITE_P(Cases, WineRegistryFormat, ::testing::ValuesIn(Cases),
                         [](const auto& info) {
                             // Parameter names may hold only letters, digits and underscores, so
                             // "32-bit prefix" becomes 32_bit_prefix.
                             std::string name = info.param.name;
                             // The cast matters because isalnum() is undefined for negative
                             // values, which a plain char can have.
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

// The key line after the value is needed: a later PATH in the same key replaces an earlier one, so
// the answer is settled only when the next key begins.
TEST(WineRegistryScanner, stopsAtTheKey)
{
    WineRegistryScanner scanner(GameKeys, "PATH");
    EXPECT_FALSE(scanner.feed(Head + Wow + "\"PATH\"=\"C:\\\\S2\"\n[Software\\\\Zzz] 1\n"));
    EXPECT_EQ(scanner.finish(), "C:\\S2");

    // A 32-bit prefix has no other view to wait for.
    WineRegistryScanner scanner32(GameKeys, "PATH");
    EXPECT_FALSE(scanner32.feed(Head32 + Plain + "\"PATH\"=\"C:\\\\S2\"\n[Software\\\\Zzz] 1\n"));

    // In a 64-bit prefix the key itself does not settle it: the view may follow.
    WineRegistryScanner scanner64(GameKeys, "PATH");
    EXPECT_TRUE(scanner64.feed(Head + Plain + "\"PATH\"=\"C:\\\\A\"\n[Software\\\\Zzz] 1\n"));
    // The input ended without the view, so the value held back from the key itself becomes the
    // answer.
    EXPECT_EQ(scanner64.finish(), "C:\\A");
}

class WineRegistryFile : public tavrolin::testing::TempDirTest {
protected:
    std::string write(const std::string& name, const std::string& content)
    {
        const std::string file = path(name);
        // Binary mode keeps the line ends as given. The unnamed stream is closed at the end of
        // this statement, so the file is complete before its path is returned.
        std::ofstream(file, std::ios::binary) << content;
        return file;
    }
};

TEST_F(WineRegistryFile, readsAStreamWithItsStamp_refusesWhatIsNoRegistryFile)
{
    // A file larger than one read, with the key at its end.
    std::string filler;
    // Each filler key has its own number and only a default value, so none of them can match. The
    // loop stops at the first entry that reaches 3 MiB.
    for (int i = 0; filler.size() < 3 * 1024 * 1024; ++i)
        filler += "[Software\\\\Classes\\\\Key" + std::to_string(i) + "] 1\n@=\"value\"\n\n";
    const std::string big = write("big.reg", Head + filler + Wow + "\"PATH\"=\"C:\\\\S2\"\n");
    const auto read = readWineRegistryFile(big, GameKeys, "PATH");
    EXPECT_EQ(read.value, "C:\\S2");
    // Asserted first, so that the comparison below speaks of a stamp that is really there.
    ASSERT_TRUE(read.stamp);
    EXPECT_EQ(read.stamp, tavrolin::gamefinder::stampOf(big));

    EXPECT_FALSE(readWineRegistryFile(path("missing.reg"), GameKeys, "PATH").value);
    // A folder, and a pipe that nobody writes to: no answer, and no wait.
    std::filesystem::create_directory(path("folder.reg"));
    EXPECT_FALSE(readWineRegistryFile(path("folder.reg"), GameKeys, "PATH").value);
    // A blocking open of a pipe for reading waits until someone opens the other end, so a reader
    // that did this would hang here instead of failing.
    ASSERT_EQ(::mkfifo(path("pipe.reg").c_str(), 0600), 0);
    EXPECT_FALSE(readWineRegistryFile(path("pipe.reg"), GameKeys, "PATH").value);
    // A huge file is not read at all (sparse here, so it costs no disk).
    const std::string huge = write("huge.reg", Head + Wow + "\"PATH\"=\"C:\\\\S2\"\n");
    // Grows the file to one byte above the limit. Its start still holds a valid PATH, so an answer
    // here would show that the file was read despite its size.
    ASSERT_EQ(::truncate(huge.c_str(), tavrolin::gamefinder::MaxRegistryFileSize + 1), 0);
    EXPECT_FALSE(readWineRegistryFile(huge, GameKeys, "PATH").value);
    // One endless line: read through without being kept.
    const std::string endless = write("endless.reg", Head + std::string(8 * 1024 * 1024, 'x'));
    // The header is valid and 8 MiB without a line end follow, so the reader has to reach the end
    // of the file and report nothing.
    EXPECT_FALSE(readWineRegistryFile(endless, GameKeys, "PATH").value);

    const std::string locked = write("locked.reg", Head + Wow + "\"PATH\"=\"C:\\\\S2\"\n");
    ::chmod(locked.c_str(), 0);
    if (::access(locked.c_str(), R_OK) != 0) { // unless the test may read any file
        EXPECT_FALSE(readWineRegistryFile(locked, GameKeys, "PATH").value);
    }
}

TEST_F(WineRegistryFile, changedWhileRead_givesNothingAndNoStamp)
{
    // Two MiB of empty lines keep the key far from the start of the file, so the rewrite can come
    // before the reader has reached it.
    std::string filler(2 * 1024 * 1024, '\n');
    const std::string file = write("system.reg", Head + filler + Wow + "\"PATH\"=\"C:\\\\S2\"\n");
    // The callback is the test's way into the middle of a read. The new text is three bytes longer
    // than the old one ("Other" against "S2"), so the file changes in size as well as in content.
    const auto read = readWineRegistryFile(file, GameKeys, "PATH", [&] {
        // Rewritten in place, as a careless editor would, while the reader is inside it.
        std::ofstream(file, std::ios::binary | std::ios::trunc)
            << Head << filler << Wow << "\"PATH\"=\"D:\\\\Other\"\n";
    });
    // Neither the old C:\S2 nor the new D:\Other may come out, and no stamp either, since it would
    // tie the result to one of the two states.
    EXPECT_FALSE(read.value);
    EXPECT_FALSE(read.stamp);
}

} // namespace
