#include "install/BlockCopy.h"

#include "InstallTestSupport.h"
#include "catalogue/Errors.h"
#include "support/TempDirTest.h"

#include <gtest/gtest.h>

namespace tavrolin::install {
namespace {

namespace fs = std::filesystem;
using testing::readBytes;
using testing::writeBytes;

// Bytes that show a shift or a lost byte anywhere: every value, zeros and line ends included.
std::string patternOfSize(size_t size)
{
    std::string bytes(size, '\0');
    for (size_t position = 0; position < size; ++position)
        bytes[position] = static_cast<char>((position * 7 + position / 251) & 0xFF);
    return bytes;
}

class BlockCopyTest : public testing::TempDirTest {
protected:
    std::string at(const std::string& relative) const { return (dir() / relative).string(); }
    BlockCopy m_copy;
};

TEST_F(BlockCopyTest, copiesInRoundsOfAtMostOneMillionBytes)
{
    struct Case {
        size_t size;
        int rounds;
    };
    const Case cases[] = {{0, 0}, {1, 1}, {1'000'000, 1}, {1'000'001, 2}, {2'500'000, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        const std::string bytes = patternOfSize(c.size);
        writeBytes(dir() / "quelle", bytes);
        m_copy.copy(at("quelle"), at("ziel"));
        EXPECT_EQ(m_copy.rounds(), c.rounds);
        EXPECT_TRUE(m_copy.targetTouched());
        EXPECT_EQ(fs::file_size(dir() / "ziel"), c.size);
        EXPECT_TRUE(readBytes(dir() / "ziel") == bytes);
    }
}

TEST_F(BlockCopyTest, longerTargetIsReplacedCompletely)
{
    writeBytes(dir() / "quelle", "kurz");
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
    EXPECT_NE(fs::status(dir() / "ziel").permissions() & fs::perms::owner_write, fs::perms::none);
}

TEST_F(BlockCopyTest, sourceThatCannotBeOpenedLeavesTheTargetUntouched)
{
    writeBytes(dir() / "ziel", "alt");
    fs::create_directories(dir() / "ordner");
    for (const std::string source : {"fehlt", "fehlt/datei", "ordner"}) {
        SCOPED_TRACE(source);
        try {
            m_copy.copy(at(source), at("ziel"));
            ADD_FAILURE() << "copied";
        } catch (const IoFailure& failure) {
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
    EXPECT_TRUE(fs::is_empty(dir() / "ordner"));
    EXPECT_EQ(readBytes(dir() / "quelle"), "daten");
}

TEST_F(BlockCopyTest, targetInAnotherCaseIsOverwrittenInPlace)
{
    writeBytes(dir() / "quelle" / "maps" / "miss200.wld", "neu");
    writeBytes(dir() / "S2" / "DATA" / "MAPS" / "MISS200.WLD", "alt");
    m_copy.copy(at("quelle/Maps/Miss200.wld"), at("S2/Data/Maps/Miss200.wld"));
    EXPECT_EQ(readBytes(dir() / "S2" / "DATA" / "MAPS" / "MISS200.WLD"), "neu");
    EXPECT_EQ(testing::entryNames(dir() / "S2"), std::set<std::string>{"DATA"});
    EXPECT_EQ(testing::entryNames(dir() / "S2" / "DATA" / "MAPS"),
              std::set<std::string>{"MISS200.WLD"});
}

} // namespace
} // namespace tavrolin::install
