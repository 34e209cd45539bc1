/*
 * Checks that a game folder can be claimed only once at a time, however its path is written.
 * tryAcquire answers a competing claim with null but throws when the folder does not exist. A
 * claim lasts as long as the returned object, so the tests use scopes to end it.
 */
#include "install/GameFolderLock.h"

#include "InstallTestSupport.h"
#include "base/Errors.h"
#include "support/TempDirTest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace tavrolin::install {
namespace {

namespace fs = std::filesystem;

class GameFolderLockTest : public testing::TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        fs::create_directories(dir() / "S2" / "Data");
        fs::create_directories(dir() / "Anderes" / "Data");
    }
    std::string game() const { return path("S2"); }
};

// One game folder named in other ways that all lead to it.
struct Spelling {
    const char* name;
    // A function because the game's path is known only once the fixture has made its temporary
    // folder; the lambdas capture nothing and so convert to this pointer.
    std::string (*of)(const std::string& game);
};
void PrintTo(const Spelling& spelling, std::ostream* out)
{
    *out << spelling.name;
}

class GameFolderSpellingTest : public GameFolderLockTest,
                               public ::testing::WithParamInterface<Spelling> {};

// While one claim on a game lasts, every other claim on that game is refused, in whatever
// spelling; once the first ends, the next succeeds and no lock file stays behind.
TEST_P(GameFolderSpellingTest, secondClaimOnOneGame_isRefusedUntilTheFirstEnds)
{
    // Computed before the first claim, but after SetUp, since one spelling creates a link to the
    // existing folder.
    const std::string other = GetParam().of(game());
    {
        const auto first = GameFolderLock::tryAcquire(game());
        ASSERT_NE(first, nullptr);
        EXPECT_TRUE(fs::exists(dir() / "S2" / GameFolderLock::FileName));
        // These results are temporaries: a claim that succeeds, as the one on the other game does,
        // ends with its statement.
        EXPECT_EQ(GameFolderLock::tryAcquire(other), nullptr);
        // Another game is not held up.
        EXPECT_NE(GameFolderLock::tryAcquire(path("Anderes")), nullptr);
    }
    // Checked before the next claim, which would put a lock file there again.
    EXPECT_EQ(testing::entryNames(dir() / "S2"), std::set<std::string>{"Data"});
    const auto next = GameFolderLock::tryAcquire(other);
    EXPECT_NE(next, nullptr);
}

std::vector<Spelling> spellings()
{
    std::vector<Spelling> list = {
        {"sameText", [](const std::string& game) { return game; }},
        {"trailingSeparator",
         [](const std::string& game) { return game + testing::Separator; }},
    };
#ifndef _WIN32
    list.push_back({"otherLetterCase", [](const std::string& game) {
                        std::string lower = game; // ".../S2" as ".../s2"
                        // The path ends in "S2", so the second character from the end is the 'S'.
                        lower[lower.size() - 2] = 's';
                        return lower;
                    }});
    list.push_back({"throughALink", [](const std::string& game) {
                        // The link lies beside the game folder, not in it, so the check of the
                        // folder's entries does not see it.
                        const fs::path link = fs::path(game).parent_path() / "Verweis";
                        fs::create_directory_symlink(game, link);
                        return link.string();
                    }});
#endif
    return list;
}

INSTANTIATE_TEST_SUITE_P(Spellings, GameFolderSpellingTest, ::testing::ValuesIn(spellings()),
                         [](const ::testing::TestParamInfo<Spelling>& info) {
                             // Becomes part of the test's name, so each name must be unique and
                             // free of spaces and punctuation.
                             return std::string(info.param.name);
                         });

TEST_F(GameFolderLockTest, missingGameFolder_failsAsAFileFailure)
{
    EXPECT_THROW(GameFolderLock::tryAcquire(path("fehlt")), IoFailure);
    // The failed claim must not create the folder in order to place its lock file.
    EXPECT_FALSE(fs::exists(dir() / "fehlt"));
}

} // namespace
} // namespace tavrolin::install
