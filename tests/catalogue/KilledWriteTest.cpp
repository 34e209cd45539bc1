// A child process that saves the catalogue, or moves a key in the settings store, is killed with
// SIGKILL at random moments. After each kill the file or the store holds the old state or the
// new one, never a mix. The seed is fixed; a failure names it with the run and the moment.

#ifndef _WIN32

#include "catalogue/CatalogueFile.h"
#include "catalogue/CatalogueTree.h"
#include "store/RegistryKey.h"
#include "store/RegistryTransaction.h"
#include "store/SettingsAccessor.h"
#include "store/SqliteRegistryBackend.h"
#include "support/ChildProcess.h"
#include "support/RegistryData.h"
#include "support/TempDirTest.h"

#include <chrono>
#include <csignal>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <random>
#include <sqlite3.h>
#include <string>
#include <thread>
#include <vector>

using tavrolin::CatalogueNode;
using tavrolin::CatalogueTree;
using tavrolin::RegistryBackend;
using tavrolin::SqliteRegistryBackend;
namespace catalogue_file = tavrolin::catalogue_file;

namespace {

constexpr unsigned Seed = 20261216;

std::string readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Groups of campaigns, large enough that a save takes a while.
void fill(CatalogueTree& tree, const std::string& prefix, int groups)
{
    for (int group = 0; group < groups; ++group) {
        CatalogueNode* node = tree.addLastChild(nullptr, prefix + " Gruppe " + std::to_string(group));
        for (int campaign = 0; campaign < 40; ++campaign)
            tree.addLastChild(node, prefix + " Kampagne Nr. " + std::to_string(campaign) + " ä");
    }
}

// Starts work in a child, kills it after a random moment of up to maxDelay, and waits for it.
// Returns the moment, for the failure message.
std::chrono::microseconds killAtRandom(std::mt19937& random, std::chrono::microseconds maxDelay,
                                       const std::function<int()>& work)
{
    const std::chrono::microseconds delay(random() % (maxDelay.count() + 1));
    const pid_t child = tavrolin::testing::startChild(work, 60);
    std::this_thread::sleep_for(delay);
    kill(child, SIGKILL);
    tavrolin::testing::waitForChild(child);
    return delay;
}

class KilledWriteTest : public tavrolin::testing::TempDirTest {};

} // namespace

TEST_F(KilledWriteTest, catalogueSaveKilled_leavesOldOrNewFile)
{
    const std::string file = catalogue_file::pathIn(dir().string());
    CatalogueTree oldTree;
    CatalogueTree newTree;
    fill(oldTree, "Alt", 60);
    fill(newTree, "Neu", 80);
    catalogue_file::save(newTree, file);
    const std::string newBytes = readBytes(file);
    catalogue_file::save(oldTree, file);
    const std::string oldBytes = readBytes(file);

    std::mt19937 random(Seed);
    for (int run = 0; run < 40; ++run) {
        catalogue_file::save(oldTree, file);
        // The child saves the new and the old catalogue by turns until it is killed.
        const auto delay = killAtRandom(random, std::chrono::milliseconds(30), [&] {
            for (;;) {
                catalogue_file::save(newTree, file);
                catalogue_file::save(oldTree, file);
            }
            return 0;
        });
        const std::string bytes = readBytes(file);
        ASSERT_TRUE(bytes == oldBytes || bytes == newBytes)
            << "seed " << Seed << ", run " << run << ", killed after " << delay.count()
            << " us: " << bytes.size() << " bytes, neither old nor new";
        CatalogueTree loaded;
        catalogue_file::load(loaded, file);
        ASSERT_EQ(loaded.nodeCount(), bytes == oldBytes ? oldTree.nodeCount() : newTree.nodeCount());
    }
}

namespace {

constexpr const char* NodeKeys = "SOFTWARE\\Varnek\\Campaign\\Verzeichnis";

// Everything below a key, as "relative path|name=data" lines; empty when the key is missing.
void listKey(RegistryBackend& store, RegistryBackend::KeyHandle parent, const std::string& path,
             const std::string& shownPath, std::vector<std::string>& lines)
{
    tavrolin::RegistryKey key(store, store.openKey(parent, path));
    if (!key)
        return;
    lines.push_back(shownPath);
    for (const auto& value : store.values(key.handle()))
        lines.push_back(shownPath + "|" + value.name + "=" +
                        std::string(value.data.begin(), value.data.end()));
    for (const auto& name : store.subkeyNames(key.handle()))
        listKey(store, key.handle(), name, shownPath + "\\" + name, lines);
}

std::vector<std::string> contentsOf(RegistryBackend& store, const std::string& nodeKey)
{
    std::vector<std::string> lines;
    listKey(store, store.rootKey(), std::string(NodeKeys) + "\\" + nodeKey, "", lines);
    return lines;
}

std::string integrityOf(const std::filesystem::path& file)
{
    sqlite3* db = nullptr;
    std::string result = "cannot open";
    if (sqlite3_open_v2(file.string().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &statement, nullptr) ==
                SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW)
            result = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return result;
}

} // namespace

TEST_F(KilledWriteTest, storeMoveKilled_leavesOldOrNewKey)
{
    const auto file = dir() / "registry.sqlite3";
    std::vector<std::string> expected;
    {
        SqliteRegistryBackend store(file);
        ASSERT_TRUE(store.isAvailable());
        tavrolin::RegistryTransaction transaction(store);
        tavrolin::SettingsAccessor registry(store);
        ASSERT_TRUE(registry.openKey(std::string(NodeKeys) + "\\Alpha00", true));
        registry.writeString("Path", "/spiele/alpha");
        for (int sub = 0; sub < 100; ++sub) {
            tavrolin::SettingsAccessor subkey(store);
            ASSERT_TRUE(subkey.openKey(std::string(NodeKeys) + "\\Alpha00\\Teil" +
                                           std::to_string(sub),
                                       true));
            subkey.writeString("Path", "/spiele/teil/" + std::to_string(sub));
        }
        ASSERT_TRUE(transaction.commit());
        expected = contentsOf(store, "Alpha00");
        ASSERT_EQ(expected.size(), 2u + 2 * 100);
    }

    std::mt19937 random(Seed);
    for (int run = 0; run < 25; ++run) {
        // The child moves the key to Beta00 and back by turns until it is killed.
        const auto delay = killAtRandom(random, std::chrono::milliseconds(60), [&] {
            SqliteRegistryBackend store(file);
            tavrolin::SettingsAccessor registry(store);
            if (!registry.openKey(NodeKeys, false))
                return 1;
            for (;;) {
                registry.moveKey("Alpha00", "Beta00");
                registry.moveKey("Beta00", "Alpha00");
            }
            return 0;
        });
        const std::string context = "seed " + std::to_string(Seed) + ", run " +
                                    std::to_string(run) + ", killed after " +
                                    std::to_string(delay.count()) + " us";
        SqliteRegistryBackend store(file);
        ASSERT_TRUE(store.isAvailable()) << context;
        const auto alpha = contentsOf(store, "Alpha00");
        const auto beta = contentsOf(store, "Beta00");
        ASSERT_TRUE((alpha == expected && beta.empty()) || (alpha.empty() && beta == expected))
            << context << ": Alpha00 has " << alpha.size() << " lines, Beta00 " << beta.size();
        ASSERT_EQ(integrityOf(file), "ok") << context;
    }
}

#endif
