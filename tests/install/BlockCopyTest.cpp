/*
 * Checks on real files in a temporary folder how BlockCopy copies one file over another. Most
 * tests write a source and often an old target, call copy(), and then compare the bytes on disk,
 * the number of rounds and the flag that tells whether the target was touched. A refused copy has
 * to throw IoFailure with that flag still false, so that a caller knows an old target is intact.
 * One BlockCopy object serves several copies within a test, so rounds() has to count afresh for
 * each call.
 */
#include "install/BlockCopy.h"

#include "InstallTestSupport.h"
#include "base/Errors.h"
#include "support/TempDirTest.h"

#include <gtest/gtest.h>
#include <vector>

namespace tavrolin::install {
namespace {

namespace fs = std::filesystem;
using testing::readBytes;
using testing::writeBytes;

// Bytes that show a shift or a lost byte anywhere: every value, zeros and line ends included.
std::string patternOfSize(size_t size)
{
    std::string bytes(size, '\0');
    // The position / 251 term breaks the 256-byte cycle that position * 7 alone would have:
    // position 0 gives 0, position 256 gives 1793 & 0xFF = 1. Position 1,000,000 gives 80, so a
    // second round that read the start of the source again would show too.
    for (size_t position = 0; position < size; ++position)
        bytes[position] = static_cast<char>((position * 7 + position / 251) & 0xFF);
    return bytes;
}

class BlockCopyTest : public testing::TempDirTest {
protected:
    std::string at(const std::string& relative) const { return (dir() / relative).string(); }
    // googletest builds a new fixture for each test, so the first copy in a test starts from an
    // unused object.
    BlockCopy m_copy;
};

TEST_F(BlockCopyTest, copiesInRoundsOfAtMostOneMillionBytes)
{
    struct Case {
        size_t size;
        int rounds;
    };
    // The edges of a round: exactly 1,000,000 bytes need no extra empty round, one byte more needs
    // a second, and 2,500,000 are two full rounds and a half one. An empty source takes no round
    // but must still create the target and count as touching it.
    const Case cases[] = {{0, 0}, {1, 1}, {1'000'000, 1}, {1'000'001, 2}, {2'500'000, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        const std::string bytes = patternOfSize(c.size);
        writeBytes(dir() / "quelle", bytes);
        m_copy.copy(at("quelle"), at("ziel"));
        EXPECT_EQ(m_copy.rounds(), c.rounds);
        EXPECT_TRUE(m_copy.targetTouched());
        EXPECT_EQ(fs::file_size(dir() / "ziel"), c.size);
        // Compared inside EXPECT_TRUE because EXPECT_EQ would print megabytes of bytes on a
        // failure.
        EXPECT_TRUE(readBytes(dir() / "ziel") == bytes);
    }
}

TEST_F(BlockCopyTest, longerTargetIsReplacedCompletely)
{
    writeBytes(dir() / "quelle", "kurz");
    // If the old target were not cut, its bytes from 4 to 4999 would remain behind the new text.
    writeBytes(dir() / "ziel", patternOfSize(5000));
    m_copy.copy(at("quelle"), at("ziel"));
    EXPECT_EQ(readBytes(dir() / "ziel"), "kurz");
}

TEST_F(BlockCopyTest, readOnlySourceIsCopiedWithoutItsAttribute)
{
    writeBytes(dir() / "quelle", "daten");
    fs::permissions(dir() / "quelle", fs::perms::owner_read);
    m_copy.copy(at("quelle"), at("ziel"));
    EXPECT_EQ(readBytes(dir() / "ziel"), "daten");
    // The target stays writable for its owner, so a later copy can overwrite it.
    EXPECT_NE(fs::status(dir() / "ziel").permissions() & fs::perms::owner_write, fs::perms::none);
}

TEST_F(BlockCopyTest, sourceThatCannotBeOpenedLeavesTheTargetUntouched)
{
    writeBytes(dir() / "ziel", "alt");
    fs::create_directories(dir() / "ordner");
    // A missing file, a missing folder on the way, and a folder in place of a file. On Linux a
    // folder can be opened for reading and fails only at the first read, so this has to be noticed
    // before the target is emptied.
    for (const std::string source : {"fehlt", "fehlt/datei", "ordner"}) {
        SCOPED_TRACE(source);
        try {
            m_copy.copy(at(source), at("ziel"));
            ADD_FAILURE() << "copied";
        } catch (const IoFailure& failure) {
            // Caught by hand rather than with EXPECT_THROW, to check that the failure carries a
            // system error code.
            EXPECT_TRUE(failure.code());
        }
        EXPECT_FALSE(m_copy.targetTouched());
        EXPECT_EQ(readBytes(dir() / "ziel"), "alt");
        EXPECT_FALSE(BlockCopy::sourceReadable(at(source)));
    }
    EXPECT_TRUE(BlockCopy::sourceReadable(at("ziel")));
}

// Tests may run with rights that write into read-only files, so a folder of the target's name
// stands for a target that cannot be created.
TEST_F(BlockCopyTest, targetThatCannotBeCreatedFailsWithoutMakingFolders)
{
    writeBytes(dir() / "quelle", "daten");
    fs::create_directories(dir() / "ordner");
    for (const std::string target : {"fehlt/ziel", "ordner"}) {
        SCOPED_TRACE(target);
        EXPECT_THROW(m_copy.copy(at("quelle"), at(target)), IoFailure);
        EXPECT_FALSE(m_copy.targetTouched());
    }
    EXPECT_FALSE(fs::exists(dir() / "fehlt"));
    // The source must not land inside the folder under its own name, as the cp command would do
    // it.
    EXPECT_TRUE(fs::is_empty(dir() / "ordner"));
    EXPECT_EQ(readBytes(dir() / "quelle"), "daten");
}

TEST_F(BlockCopyTest, targetInAnotherCaseIsOverwrittenInPlace)
{
    writeBytes(dir() / "quelle" / "maps" / "miss200.wld", "neu");
    writeBytes(dir() / "S2" / "DATA" / "MAPS" / "MISS200.WLD", "alt");
    // Both paths differ from the disk in case, so on a case-sensitive file system source and
    // target have to be matched name by name.
    m_copy.copy(at("quelle/Maps/Miss200.wld"), at("S2/Data/Maps/Miss200.wld"));
    EXPECT_EQ(readBytes(dir() / "S2" / "DATA" / "MAPS" / "MISS200.WLD"), "neu");
    // A target path created as spelled would leave a second folder, Data, beside DATA.
    EXPECT_EQ(testing::entryNames(dir() / "S2"), std::set<std::string>{"DATA"});
    EXPECT_EQ(testing::entryNames(dir() / "S2" / "DATA" / "MAPS"),
              std::set<std::string>{"MISS200.WLD"});
}

// Emptying the target would empty the source, so a target that is the source under any name is
// refused before it is opened.
TEST_F(BlockCopyTest, targetThatIsTheSourceItself_isRefusedBeforeItIsOpened)
{
    writeBytes(dir() / "S2" / "Data" / "Miss200.wld", "Spielstand");
    std::vector<std::string> targets = {"S2/Data/Miss200.wld", "S2/DATA/miss200.WLD"};
#ifndef _WIN32
    // These names differ by more than case. A hard link has no other path to resolve to, so
    // comparing paths is not enough and the files' identity has to be compared.
    fs::create_directory_symlink(dir() / "S2" / "Data", dir() / "Verweis");
    fs::create_hard_link(dir() / "S2" / "Data" / "Miss200.wld", dir() / "verknuepft.wld");
    targets.insert(targets.end(), {"Verweis/Miss200.wld", "verknuepft.wld"});
#endif
    for (const std::string& target : targets) {
        SCOPED_TRACE(target);
        EXPECT_TRUE(BlockCopy::sameFile(at("S2/Data/Miss200.wld"), at(target)));
        EXPECT_THROW(m_copy.copy(at("S2/Data/Miss200.wld"), at(target)), IoFailure);
        EXPECT_FALSE(m_copy.targetTouched());
        EXPECT_EQ(readBytes(dir() / "S2" / "Data" / "Miss200.wld"), "Spielstand");
    }
    writeBytes(dir() / "kopie.wld", "Spielstand");
    // Equal contents do not make two names the same file, and a missing file is not the same as
    // itself.
    EXPECT_FALSE(BlockCopy::sameFile(at("S2/Data/Miss200.wld"), at("kopie.wld")));
    EXPECT_FALSE(BlockCopy::sameFile(at("fehlt"), at("fehlt")));
}

#ifdef __linux__
// Between file systems the kernel may refuse its own copy; the copy goes on through the buffer,
// in the same rounds.
TEST_F(BlockCopyTest, copyBetweenFileSystems_fallsBackToTheBuffer)
{
    const fs::path memory = "/dev/shm";
    if (!fs::is_directory(memory) || fs::status(memory).type() != fs::file_type::directory)
        GTEST_SKIP() << "no /dev/shm";
    const fs::path source = memory / ("tavrolin-test-" + dir().filename().string());
    const std::string bytes = patternOfSize(2'500'000);
    writeBytes(source, bytes);
    m_copy.copy(source.string(), at("ziel"));
    // Copies back as well, so that both directions across the file systems are covered.
    m_copy.copy(at("ziel"), (source.string() + "-zurueck"));
    // The result is kept until the files in /dev/shm, which lie outside the test's folder, have
    // been removed.
    const bool same = readBytes(dir() / "ziel") == bytes &&
                      readBytes(source.string() + "-zurueck") == bytes;
    // Three rounds for the second copy alone, not six for both.
    EXPECT_EQ(m_copy.rounds(), 3);
    fs::remove(source);
    fs::remove(source.string() + "-zurueck");
    EXPECT_TRUE(same);
}
#endif

TEST_F(BlockCopyTest, sameContents_comparesEveryByte)
{
    const std::string bytes = patternOfSize(1'500'000);
    std::string changed = bytes;
    // One flipped bit beyond the first million bytes, which a comparison of only the first block
    // would miss.
    changed[1'200'000] ^= 1;
    writeBytes(dir() / "a", bytes);
    writeBytes(dir() / "b", bytes);
    writeBytes(dir() / "c", changed);
    // Equal to the start of "a" up to its own end, so only the length tells them apart.
    writeBytes(dir() / "d", bytes.substr(0, 1'000'000));
    writeBytes(dir() / "leer1", "");
    writeBytes(dir() / "leer2", "");
    EXPECT_TRUE(m_copy.sameContents(at("a"), at("b")));
    EXPECT_FALSE(m_copy.sameContents(at("a"), at("c")));
    EXPECT_FALSE(m_copy.sameContents(at("a"), at("d")));
    EXPECT_FALSE(m_copy.sameContents(at("a"), at("fehlt")));
    EXPECT_TRUE(m_copy.sameContents(at("leer1"), at("leer2")));
}

} // namespace
} // namespace tavrolin::install
