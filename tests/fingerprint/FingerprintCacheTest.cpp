// The cache: a warm scan reads no file, a changed file is read again, a lost or damaged cache
// file is rebuilt without a word.
#include "fingerprint/FingerprintCache.h"
#include "fingerprint/FolderScan.h"
#include "support/MissionFolderWriter.h"
#include "support/TempDirTest.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace tavrolin::fingerprint;
using tavrolin::testing::MissionFolderWriter;

namespace {

struct Scan {
    FolderFingerprint fingerprint;
    ScanStatistics statistics;
};

} // namespace

class FingerprintCacheTest : public tavrolin::testing::TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        MissionFolderWriter::writeCampaign(path("morvanta"), "morvanta");
    }

    std::filesystem::path cacheFile() const { return path("cache/tavrolin/fingerprints.sqlite3"); }

    // One scan of the campaign with a cache opened for it, as each program start does.
    Scan scanCampaign()
    {
        FingerprintCache cache(cacheFile());
        FolderScanner scanner(cache);
        Scan scan{scanner.scan(path("morvanta"), FolderKind::Campaign), {}};
        scan.statistics = scanner.statistics();
        return scan;
    }

    std::filesystem::path member(int position) const
    {
        return MissionFolderWriter::campaignFile(path("morvanta"), position);
    }
};

TEST_F(FingerprintCacheTest, warmScan_readsNoFile)
{
    const Scan cold = scanCampaign();
    EXPECT_EQ(cold.statistics.filesHashed, MemberCount);
    for (const auto& hash : cold.fingerprint)
        EXPECT_TRUE(hash.has_value());

    const Scan warm = scanCampaign();
    EXPECT_EQ(warm.statistics.filesHashed, 0);
    EXPECT_EQ(warm.statistics.cacheHits, MemberCount);
    EXPECT_EQ(warm.fingerprint, cold.fingerprint);
}

TEST_F(FingerprintCacheTest, changedFile_isReadAgain)
{
    struct Change {
        const char* name;
        void (*apply)(const std::filesystem::path& file);
        bool sameBytes;
    };
    const Change changes[] = {
        {"modification time only",
         [](const std::filesystem::path& file) {
             std::filesystem::last_write_time(file, std::filesystem::last_write_time(file) -
                                                        std::chrono::minutes(5));
         },
         true},
        {"size, same modification time",
         [](const std::filesystem::path& file) {
             const auto time = std::filesystem::last_write_time(file);
             std::ofstream(file, std::ios::binary | std::ios::app) << "more";
             std::filesystem::last_write_time(file, time);
         },
         false},
        {"just written: too new for the cache to vouch for",
         [](const std::filesystem::path& file) {
             std::ofstream(file, std::ios::binary | std::ios::trunc) << "neu";
         },
         false},
    };
    int position = 0;
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        const Scan before = scanCampaign();
        change.apply(member(position));
        const Scan after = scanCampaign();
        EXPECT_EQ(after.statistics.filesHashed, 1);
        EXPECT_EQ(after.fingerprint[position] == before.fingerprint[position], change.sameBytes);
        MissionFolderWriter::backdate(member(position));
        ++position;
    }
}

TEST_F(FingerprintCacheTest, lostOrDamagedCacheFile_isRebuiltSilently)
{
    const Scan first = scanCampaign();
    struct Damage {
        const char* name;
        void (*apply)(const std::filesystem::path& file);
    };
    const Damage damages[] = {
        {"deleted", [](const std::filesystem::path& file) { std::filesystem::remove(file); }},
        {"not a database",
         [](const std::filesystem::path& file) {
             std::ofstream(file, std::ios::binary | std::ios::trunc) << std::string(5000, 'x');
         }},
        {"cut short",
         [](const std::filesystem::path& file) {
             std::filesystem::resize_file(file, std::filesystem::file_size(file) / 2);
         }},
        {"empty", [](const std::filesystem::path& file) { std::filesystem::resize_file(file, 0); }},
    };
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.name);
        damage.apply(cacheFile());
        const Scan rebuilt = scanCampaign();
        EXPECT_EQ(rebuilt.fingerprint, first.fingerprint);
        const Scan warm = scanCampaign();
        EXPECT_EQ(warm.statistics.filesHashed, 0);
        EXPECT_EQ(warm.fingerprint, first.fingerprint);
    }
}

TEST_F(FingerprintCacheTest, unwritableCacheFolder_stillScans)
{
    // The cache folder is taken by a file: the cache lives in memory.
    MissionFolderWriter::writeFile(path("blocked"), "x");
    FingerprintCache cache(std::filesystem::path(path("blocked")) / "fingerprints.sqlite3");
    FolderScanner scanner(cache);
    const FolderFingerprint fingerprint = scanner.scan(path("morvanta"), FolderKind::Campaign);
    EXPECT_TRUE(fingerprint[0].has_value());
    EXPECT_EQ(scanner.statistics().filesHashed, MemberCount);
}

TEST_F(FingerprintCacheTest, defaultFile_followsXdgCacheHome)
{
    setEnvironment("XDG_CACHE_HOME", path("xdg"));
    EXPECT_EQ(FingerprintCache::defaultFile(),
              std::filesystem::path(path("xdg")) / "tavrolin" / "fingerprints.sqlite3");
}
