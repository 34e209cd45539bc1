// The cache: a warm scan reads no file, a changed file is read again, a lost or damaged cache
// file is rebuilt without a word, one that another program holds is never deleted.
#include "fingerprint/FingerprintCache.h"
#include "fingerprint/FolderScan.h"
#include "support/ChildProcess.h"
#include "support/MissionFolderWriter.h"
#include "support/TempDirTest.h"

#include <gtest/gtest.h>

#include <fstream>
#include <future>
#include <sqlite3.h>
#include <thread>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace tavrolin::fingerprint;
using tavrolin::testing::MissionFolderWriter;

namespace {

struct Scan {
    FolderFingerprint fingerprint;
    ScanStatistics statistics;
};

// Runs each statement on the database file; false at the first that fails.
bool execute(const std::string& file, const std::vector<std::string>& statements)
{
    sqlite3* database = nullptr;
    bool done = sqlite3_open(file.c_str(), &database) == SQLITE_OK;
    for (const std::string& statement : statements) {
        if (done)
            done =
                sqlite3_exec(database, statement.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    sqlite3_close(database);
    return done;
}

// The first column of the first row, as text; empty when there is none.
std::string queryText(const std::string& file, const char* sql)
{
    sqlite3* database = nullptr;
    std::string text;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_open_v2(file.c_str(), &database, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(database, sql, -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_text(statement, 0))
        text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    sqlite3_finalize(statement);
    sqlite3_close(database);
    return text;
}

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

// The other program is a forked child, the inode is the stat's: POSIX only.
#ifndef _WIN32
TEST_F(FingerprintCacheTest, cacheLockedByAnotherProgram_isWaitedForOrLeftAloneButNeverDeleted)
{
    const FolderFingerprint expected = scanCampaign().fingerprint; // fills the cache file
    const std::string file = cacheFile().string();
    const std::string schemaSql =
        queryText(file, "SELECT sql FROM sqlite_master WHERE type = 'table'");
    const std::string version = queryText(file, "PRAGMA user_version");
    ASSERT_FALSE(schemaSql.empty());
    const std::vector<std::string> schema{schemaSql, "PRAGMA user_version = " + version};

    struct Case {
        const char* name;
        bool newCache;     // the other program is making the cache
        const char* begin; // its transaction
        int commitAfterMs; // 0: once the scan is over
    };
    const Case cases[] = {
        {"reading: an exclusive lock", false, "BEGIN EXCLUSIVE", 0},
        {"making the cache: a write lock", true, "BEGIN IMMEDIATE", 0},
        {"making the cache: done while we wait", true, "BEGIN IMMEDIATE", 300},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        if (test.newCache) {
            std::filesystem::remove(file);
            std::filesystem::remove(file + "-journal");
        }
        int ready[2];
        int release[2];
        ASSERT_EQ(pipe(ready), 0);
        ASSERT_EQ(pipe(release), 0);
        // The other program: its transaction, marked by a table of its own, committed at the end.
        const pid_t other = tavrolin::testing::startChild(
            [&] {
                sqlite3* database = nullptr;
                const auto run = [&](const std::string& sql) {
                    return sqlite3_exec(database, sql.c_str(), nullptr, nullptr, nullptr) ==
                           SQLITE_OK;
                };
                if (sqlite3_open(file.c_str(), &database) != SQLITE_OK || !run(test.begin))
                    return 1;
                for (const std::string& statement :
                     test.newCache ? schema : std::vector<std::string>{})
                    run(statement);
                if (!run("CREATE TABLE other_program (x)"))
                    return 2;
                char byte = 1;
                if (write(ready[1], &byte, 1) != 1)
                    return 3;
                if (test.commitAfterMs > 0)
                    usleep(test.commitAfterMs * 1000);
                else if (read(release[0], &byte, 1) != 1)
                    return 4;
                return run("COMMIT") && sqlite3_close(database) == SQLITE_OK ? 0 : 5;
            },
            30);
        char byte = 0;
        ASSERT_EQ(read(ready[0], &byte, 1), 1);
        struct stat before {};
        ASSERT_EQ(stat(file.c_str(), &before), 0);

        const Scan scan = scanCampaign();
        EXPECT_EQ(scan.fingerprint, expected);
        if (test.commitAfterMs == 0) {
            struct stat after {};
            EXPECT_EQ(stat(file.c_str(), &after), 0);
            EXPECT_EQ(after.st_ino, before.st_ino);
            EXPECT_TRUE(std::filesystem::exists(file + "-journal"));
            EXPECT_EQ(write(release[1], &byte, 1), 1);
        }
        const tavrolin::testing::ChildEnd end = tavrolin::testing::waitForChild(other);
        EXPECT_TRUE(end.succeeded()) << end.describe();
        for (const int descriptor : {ready[0], ready[1], release[0], release[1]})
            close(descriptor);
        // The other program's work is in the file.
        EXPECT_EQ(
            queryText(file, "SELECT count(*) FROM sqlite_master WHERE name = 'other_program'"),
            "1");
        EXPECT_TRUE(execute(file, {"DROP TABLE other_program"}));
    }
    EXPECT_EQ(scanCampaign().fingerprint, expected);
}

#endif

TEST_F(FingerprintCacheTest, fileReplacedWithItsOldSizeAndTime_isReadAgain)
{
    struct Replacement {
        const char* name;
        void (*apply)(const std::filesystem::path& file, const std::string& bytes);
    };
    const Replacement replacements[] = {
        {"written over in place, time kept (cp -p)",
         [](const std::filesystem::path& file, const std::string& bytes) {
             const auto time = std::filesystem::last_write_time(file);
             std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
             std::filesystem::last_write_time(file, time);
         }},
        {"a new file with the old time renamed over it (unzip)",
         [](const std::filesystem::path& file, const std::string& bytes) {
             const std::filesystem::path fresh = file.string() + ".neu";
             std::ofstream(fresh, std::ios::binary) << bytes;
             std::filesystem::last_write_time(fresh, std::filesystem::last_write_time(file));
             std::filesystem::rename(fresh, file);
         }},
    };
    int position = 0;
    for (const Replacement& replacement : replacements) {
        SCOPED_TRACE(replacement.name);
        const Scan before = scanCampaign();
        const std::string bytes = MissionFolderWriter::content("morvantx", position);
        ASSERT_EQ(bytes.size(), MissionFolderWriter::content("morvanta", position).size());
        // Past the file system's clock tick of the last change.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        replacement.apply(member(position), bytes);

        const Scan after = scanCampaign();
        EXPECT_EQ(after.statistics.filesHashed, 1);
        EXPECT_NE(after.fingerprint[position], before.fingerprint[position]);
        EXPECT_EQ(after.fingerprint[position], hashFile(member(position).string())->hash);
        ++position;
    }
}

// Each campaign added from an archive is scanned in a thread of its own, which then ends. What
// a thread keeps for hashing must go with it without touching freed memory: on Windows a double
// free there corrupted the heap, and the program crashed at a later, unrelated allocation. Under
// Wine the heap checker reports such a free, which fails the test.
TEST_F(FingerprintCacheTest, scansInThreadsThatEnd_giveTheSameHashesAndFreeNothingTwice)
{
    const Scan reference = scanCampaign();
    for (int round = 0; round < 20; ++round) {
        Scan inThread;
        std::thread([&] {
            FingerprintCache cache(cacheFile());
            FolderScanner scanner(cache);
            inThread.fingerprint = scanner.scan(path("morvanta"), FolderKind::Campaign);
            inThread.statistics = scanner.statistics();
            // Read again, not taken from the cache.
            inThread.fingerprint[0] = hashFile(member(0).string())->hash;
        }).join();
        ASSERT_EQ(inThread.fingerprint, reference.fingerprint) << "round " << round;
    }
}

// FIFOs, and the first revision's times as stat gives them: POSIX only.
#ifndef _WIN32
TEST_F(FingerprintCacheTest, pipeInPlaceOfAFile_isNotWaitedFor)
{
    // As if swapped in between the scan's look at the file and its opening for reading.
    ASSERT_EQ(mkfifo(path("pipe").c_str(), 0600), 0);
    auto hashing = std::async(std::launch::async, [this] { return hashFile(path("pipe")); });
    const bool waited = hashing.wait_for(std::chrono::seconds(3)) == std::future_status::timeout;
    if (waited)
        close(open(path("pipe").c_str(), O_WRONLY | O_NONBLOCK)); // lets it go on
    EXPECT_FALSE(waited);
    EXPECT_FALSE(hashing.get().has_value());
}

TEST_F(FingerprintCacheTest, cacheOfTheEarlierRevision_isRebuiltInPlace)
{
    // The first revision knew files by path, size and modification time only. Its rows here
    // fit the files but carry wrong hashes.
    const std::string file = cacheFile().string();
    std::filesystem::create_directories(cacheFile().parent_path());
    std::vector<std::string> statements{
        "BEGIN",
        "CREATE TABLE file_hash (path TEXT PRIMARY KEY, size INTEGER NOT NULL, "
        "modified_ns INTEGER NOT NULL, hash_low INTEGER NOT NULL, hash_high INTEGER NOT NULL, "
        "hashed_ns INTEGER NOT NULL)",
        "PRAGMA user_version = 1"};
    for (int position = 0; position < MemberCount; ++position) {
        struct stat status {};
        ASSERT_EQ(stat(member(position).c_str(), &status), 0);
        statements.push_back(
            "INSERT INTO file_hash VALUES ('" + member(position).string() + "', " +
            std::to_string(status.st_size) + ", " +
            std::to_string(status.st_mtim.tv_sec * 1'000'000'000LL + status.st_mtim.tv_nsec) +
            ", 1, 2, " + std::to_string(time(nullptr) * 1'000'000'000LL) + ")");
    }
    statements.push_back("COMMIT");
    ASSERT_TRUE(execute(file, statements));
    struct stat before {};
    ASSERT_EQ(stat(file.c_str(), &before), 0);

    const Scan rebuilt = scanCampaign();
    EXPECT_EQ(rebuilt.statistics.filesHashed, MemberCount);
    EXPECT_EQ(rebuilt.fingerprint[0], hashFile(member(0).string())->hash);
    const Scan warm = scanCampaign();
    EXPECT_EQ(warm.statistics.filesHashed, 0);
    EXPECT_EQ(warm.fingerprint, rebuilt.fingerprint);
    struct stat after {};
    ASSERT_EQ(stat(file.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
}
#endif
