// Which campaign the game holds: a cold scan of 200 campaigns against cat over the same files, a
// warm start from the cache, and how long the GUI thread may stall while a cold scan runs.
#include "bench/Comparison.h"
#include "catalogue/CatalogueTree.h"
#include "catalogue/NodeKey.h"
#include "fingerprint/FingerprintCache.h"
#include "fingerprint/GameMatch.h"
#include "fingerprint/NodeFolders.h"
#include "store/RegistryBackend.h"
#include "store/SettingsAccessor.h"
#include "store/SettingsKeys.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFutureWatcher>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
namespace fingerprint = tavrolin::fingerprint;

namespace {

constexpr int CampaignCount = 200;
constexpr size_t FileBytes = 300 * 1024;
// The campaign whose files the game holds.
constexpr int InstalledCampaign = 17;

// 200 campaign folders and a game folder in a temporary folder, made at first use and removed
// when the program ends. Files are dated an hour back, as a catalogue's campaigns are.
class Corpus {
public:
    Corpus()
    {
        char pattern[] = "/tmp/tavrolin-bench-fingerprint-XXXXXX";
        if (!::mkdtemp(pattern))
            throw std::runtime_error("no temporary folder");
        m_root = pattern;
        ::setenv("XDG_CONFIG_HOME", (m_root / "config").c_str(), 1);
        m_request.gameFolder = (m_root / "spiel").string();
        for (int campaign = 0; campaign < CampaignCount; ++campaign) {
            const std::string folder = (m_root / ("kampagne" + std::to_string(campaign))).string();
            m_request.folders.push_back(folder);
            for (int position = 0; position < fingerprint::MemberCount; ++position) {
                const auto member = fingerprint::memberAt(position);
                write(folder + slashes(member.campaignRelativePath()), campaign, position);
                if (campaign == InstalledCampaign)
                    write(m_request.gameFolder + slashes(member.gameRelativePath()), campaign,
                          position);
            }
        }
        writeCatalogue();
        // Written out, so that the page cache can let go of them when asked.
        ::sync();
    }
    ~Corpus()
    {
        std::error_code ignored;
        fs::remove_all(m_root, ignored);
    }

    const fingerprint::GameScanRequest& request() const { return m_request; }
    const std::vector<std::string>& files() const { return m_files; }
    const tavrolin::CatalogueTree& catalogue() const { return m_catalogue; }
    // A cache file that no scan has used yet.
    fs::path freshCacheFile() { return m_root / ("cache" + std::to_string(m_caches++) + ".sqlite3"); }
    fs::path sharedCacheFile() const { return m_root / "cache-shared.sqlite3"; }

    // Asks the kernel to drop the files from the page cache, for a read from the disk.
    void evictFromPageCache() const
    {
        for (const std::string& file : m_files) {
            const int descriptor = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
            if (descriptor >= 0) {
                ::posix_fadvise(descriptor, 0, 0, POSIX_FADV_DONTNEED);
                ::close(descriptor);
            }
        }
    }

private:
    static std::string slashes(std::string relative)
    {
        std::replace(relative.begin(), relative.end(), '\\', '/');
        return relative;
    }

    // Bytes that differ from file to file, from a cheap generator.
    void write(const std::string& path, int campaign, int position)
    {
        fs::create_directories(fs::path(path).parent_path());
        std::vector<std::uint64_t> words(FileBytes / sizeof(std::uint64_t));
        std::uint64_t state = (static_cast<std::uint64_t>(campaign) << 32 | position) * 0x9E3779B97F4A7C15ull + 1;
        for (auto& word : words) {
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            word = state;
        }
        const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (descriptor < 0 ||
            ::write(descriptor, words.data(), FileBytes) != static_cast<ssize_t>(FileBytes))
            throw std::runtime_error("cannot write " + path);
        const timespec anHourAgo{::time(nullptr) - 3600, 0};
        const timespec times[2] = {anHourAgo, anHourAgo};
        ::futimens(descriptor, times);
        ::close(descriptor);
        m_files.push_back(path);
    }

    // One node per campaign, each with its folder in the settings store.
    void writeCatalogue()
    {
        tavrolin::CatalogueNode* group = m_catalogue.addLastChild(nullptr, "Kampagnen");
        for (int campaign = 0; campaign < CampaignCount; ++campaign) {
            const tavrolin::CatalogueNode* node =
                m_catalogue.addLastChild(group, "Kampagne " + std::to_string(campaign));
            tavrolin::SettingsAccessor registry;
            registry.openKey(tavrolin::nodeKeyPath(*node), true);
            registry.writeString(tavrolin::settings::NodePathValue, m_request.folders[campaign]);
        }
    }

    fs::path m_root;
    fingerprint::GameScanRequest m_request;
    std::vector<std::string> m_files;
    tavrolin::CatalogueTree m_catalogue;
    int m_caches = 0;
};

Corpus& corpus()
{
    static Corpus instance;
    return instance;
}

std::vector<std::string> catArguments()
{
    std::vector<std::string> arguments{"cat"};
    arguments.insert(arguments.end(), corpus().files().begin(), corpus().files().end());
    return arguments;
}

double coldScanSeconds()
{
    const fs::path cacheFile = corpus().freshCacheFile();
    fingerprint::GameScanResult result;
    const double seconds = tavrolin::bench::secondsOf([&] {
        fingerprint::FingerprintCache cache(cacheFile);
        result = fingerprint::scanGame(corpus().request(), cache);
    });
    if (result.matches.at(InstalledCampaign).kind != fingerprint::GameMatch::Kind::Whole)
        throw std::runtime_error("the installed campaign was not found");
    return seconds;
}

// Cold scans (an empty cache) against cat, each side's best of three alternating runs, with the
// files in the page cache or read from the disk.
void compareColdScan(benchmark::State& state, bool fromDisk)
{
    try {
        const auto cat = catArguments();
        if (!fromDisk)
            tavrolin::bench::secondsOfProgram(cat); // brings every file into the page cache
        double ours = 1e9;
        double reference = 1e9;
        for (auto _ : state) {
            for (int round = 0; round < 3; ++round) {
                if (fromDisk)
                    corpus().evictFromPageCache();
                reference = std::min(reference, tavrolin::bench::secondsOfProgram(cat));
                if (fromDisk)
                    corpus().evictFromPageCache();
                ours = std::min(ours, coldScanSeconds());
            }
        }
        tavrolin::bench::reportComparison(state, ours, reference, 1.2);
        tavrolin::bench::reportFigure(state, "GB", corpus().files().size() * FileBytes / 1e9);
    } catch (const std::exception& error) {
        state.SkipWithError(error.what());
    }
}

void BM_Fingerprint_ColdScan200_PageCache(benchmark::State& state)
{
    compareColdScan(state, false);
}
BENCHMARK(BM_Fingerprint_ColdScan200_PageCache)->UseManualTime()->Iterations(1);

void BM_Fingerprint_ColdScan200_Disk(benchmark::State& state)
{
    compareColdScan(state, true);
}
BENCHMARK(BM_Fingerprint_ColdScan200_Disk)->UseManualTime()->Iterations(1);

// A start with a filled cache: the node folders read from the store, the cache opened, every
// file's stamp looked up; no mission file read.
void BM_Fingerprint_WarmStart200(benchmark::State& state)
{
    try {
        {
            fingerprint::FingerprintCache cache(corpus().sharedCacheFile());
            fingerprint::scanGame(corpus().request(), cache);
        }
        // The best of three starts: the machine's other work only ever adds to a start.
        double seconds = 1e9;
        double storeSeconds = 0;
        double cacheSeconds = 0;
        double scanSeconds = 0;
        fingerprint::ScanStatistics statistics;
        for (auto _ : state) {
            for (int round = 0; round < 3; ++round) {
                fingerprint::GameScanRequest request;
                request.gameFolder = corpus().request().gameFolder;
                const double store = tavrolin::bench::secondsOf([&] {
                    const auto backend = tavrolin::openDefaultRegistry();
                    for (const auto& nodeFolder :
                         fingerprint::nodeFolders(corpus().catalogue(), *backend))
                        request.folders.push_back(nodeFolder.folder);
                });
                std::unique_ptr<fingerprint::FingerprintCache> cache;
                const double open = tavrolin::bench::secondsOf([&] {
                    cache =
                        std::make_unique<fingerprint::FingerprintCache>(corpus().sharedCacheFile());
                });
                const double scan = tavrolin::bench::secondsOf(
                    [&] { fingerprint::scanGame(request, *cache, nullptr, &statistics); });
                if (store + open + scan < seconds) {
                    seconds = store + open + scan;
                    storeSeconds = store;
                    cacheSeconds = open;
                    scanSeconds = scan;
                }
            }
        }
        tavrolin::bench::reportFigure(state, "store ms", storeSeconds * 1e3);
        tavrolin::bench::reportFigure(state, "cache ms", cacheSeconds * 1e3);
        tavrolin::bench::reportFigure(state, "stat ms", scanSeconds * 1e3);
        tavrolin::bench::reportAbsolute(state, seconds, 0.1);
        tavrolin::bench::reportFigure(state, "files read", statistics.filesHashed);
    } catch (const std::exception& error) {
        state.SkipWithError(error.what());
    }
}
BENCHMARK(BM_Fingerprint_WarmStart200)->UseManualTime()->Iterations(1);

// A cold scan on a worker thread, as the marker runs it, while a timer on the GUI thread ticks
// every 5 ms: the longest a tick came late is how long the GUI thread was blocked. The GUI
// thread's own share, reading the node folders from the store, is part of it.
void BM_Fingerprint_GuiDuringColdScan200(benchmark::State& state)
{
    try {
        static int argc = 1;
        static char name[] = "tavrolin-bench";
        static char* argv[] = {name, nullptr};
        static QCoreApplication application(argc, argv);
        tavrolin::bench::secondsOfProgram(catArguments()); // files in the page cache

        constexpr int TickMilliseconds = 5;
        double scanSeconds = 0;
        qint64 longestStallNs = 0;
        for (auto _ : state) {
            const fs::path cacheFile = corpus().freshCacheFile();
            QEventLoop loop;
            QFutureWatcher<fingerprint::GameScanResult> scan;
            QObject::connect(&scan, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
            QElapsedTimer sinceTick;
            QTimer probe;
            probe.setTimerType(Qt::PreciseTimer);
            probe.setInterval(TickMilliseconds);
            QObject::connect(&probe, &QTimer::timeout, [&] {
                longestStallNs = std::max(longestStallNs,
                                          sinceTick.nsecsElapsed() - TickMilliseconds * 1'000'000);
                sinceTick.restart();
            });
            QElapsedTimer scanTime;
            QTimer::singleShot(0, [&] {
                const auto store = tavrolin::openDefaultRegistry();
                fingerprint::GameScanRequest request;
                request.gameFolder = corpus().request().gameFolder;
                for (const auto& nodeFolder : fingerprint::nodeFolders(corpus().catalogue(), *store))
                    request.folders.push_back(nodeFolder.folder);
                scan.setFuture(QtConcurrent::run([request, cacheFile] {
                    fingerprint::FingerprintCache cache(cacheFile);
                    return fingerprint::scanGame(request, cache);
                }));
            });
            sinceTick.start();
            scanTime.start();
            probe.start();
            loop.exec();
            probe.stop();
            scanSeconds = scanTime.nsecsElapsed() / 1e9;
        }
        tavrolin::bench::reportAbsolute(state, scanSeconds);
        tavrolin::bench::reportFigure(state, "GUI stall ms", longestStallNs / 1e6, 50);
    } catch (const std::exception& error) {
        state.SkipWithError(error.what());
    }
}
BENCHMARK(BM_Fingerprint_GuiDuringColdScan200)->UseManualTime()->Iterations(1);

} // namespace
