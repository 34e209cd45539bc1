// The game folder from Wine prefixes: a first lookup over ten prefixes with an 8 MB system.reg
// each (the game's key near the end, as Wine sorts it, and only the last prefix holding the
// game), and a repeated lookup answered from the cache.
#include "Comparison.h"

#include "gamefinder/GameFolderLookup.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <ctime>
#include <vector>

namespace {

namespace fs = std::filesystem;
namespace gamefinder = tavrolin::gamefinder;

constexpr int PrefixCount = 10;
constexpr std::size_t RegistrySize = 8 * 1024 * 1024;

// Ten prefixes below a fresh home folder, made once per run.
class TenPrefixes {
public:
    TenPrefixes()
    {
        std::random_device random;
        m_home = fs::temp_directory_path() / ("tavrolin-bench-" + std::to_string(random()));
        // Keys and values in the shape of a real prefix: mostly Software\Classes.
        std::string filler;
        for (int i = 0; filler.size() < RegistrySize - 4096; ++i)
            filler += "[Software\\\\Classes\\\\CLSID\\\\{" + std::to_string(100000 + i) +
                      "-0000-0000-C000-000000000046}\\\\InprocServer32] 1797398781\n"
                      "#time=1dd8d1dff0b6ea2\n@=\"C:\\\\windows\\\\system32\\\\ole32.dll\"\n"
                      "\"ThreadingModel\"=\"Both\"\n\n";
        for (int p = 0; p < PrefixCount; ++p) {
            const fs::path prefix = m_home / "Games" / ("p" + std::to_string(p));
            fs::create_directories(prefix / "drive_c" / "S2");
            fs::create_directories(prefix / "dosdevices");
            fs::create_symlink("../drive_c", prefix / "dosdevices" / "c:");
            std::ofstream(prefix / "system.reg", std::ios::binary)
                << "WINE REGISTRY Version 2\n;; All keys relative to REGISTRY\\\\Machine\n\n"
                   "#arch=win64\n\n"
                << filler
                << "[Software\\\\Wow6432Node\\\\BLUE_BYTE\\\\SETTLERS2] 1797398786\n"
                   "\"PATH\"=\"C:\\\\S2\"\n\n[System\\\\Select] 1\n\"Current\"=dword:00000001\n";
        }
        std::ofstream(m_home / "Games" / ("p" + std::to_string(PrefixCount - 1)) / "drive_c" /
                      "S2" / "S2.EXE")
            << "game";
    }
    ~TenPrefixes()
    {
        std::error_code ignored;
        fs::remove_all(m_home, ignored);
    }

    gamefinder::SearchPlaces places() const { return {m_home.string(), ""}; }

private:
    fs::path m_home;
};

// The median of the rounds' times, so that one stall of the shared machine does not decide.
template <typename Function>
double medianSeconds(int rounds, Function&& round)
{
    std::vector<double> times;
    for (int i = 0; i < rounds; ++i)
        times.push_back(round());
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// Seconds of processor time the process spends in fn: on a machine shared with other work the
// wall time says more about the others than about the lookup.
template <typename Function>
double processorSecondsOf(Function&& fn)
{
    timespec start{};
    timespec end{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &start);
    fn();
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &end);
    return double(end.tv_sec - start.tv_sec) + double(end.tv_nsec - start.tv_nsec) * 1e-9;
}

TenPrefixes& prefixes()
{
    static TenPrefixes made;
    return made;
}

void lookUpOnce(const gamefinder::SearchPlaces& places)
{
    const auto found = gamefinder::lookUpGameFolderInWinePrefixes(places);
    if (!found.holdsGame)
        throw std::runtime_error("the benchmark's game folder was not found");
    benchmark::DoNotOptimize(found);
}

void BM_GameFolder_FirstLookupTenPrefixes(benchmark::State& state)
{
    const auto places = prefixes().places();
    lookUpOnce(places); // the files in the page cache, as after any earlier read
    for (auto _ : state) {
        const double seconds = medianSeconds(5, [&] {
            gamefinder::clearGameFolderCache();
            return tavrolin::bench::secondsOf([&] { lookUpOnce(places); });
        });
        const double processor = medianSeconds(5, [&] {
            gamefinder::clearGameFolderCache();
            return processorSecondsOf([&] { lookUpOnce(places); });
        });
        tavrolin::bench::reportAbsolute(state, seconds, 0.100);
        tavrolin::bench::reportFigure(state, "CPU ms", processor * 1000);
    }
}
BENCHMARK(BM_GameFolder_FirstLookupTenPrefixes)->UseManualTime()->Iterations(1);

void BM_GameFolder_RepeatedLookup(benchmark::State& state)
{
    const auto places = prefixes().places();
    lookUpOnce(places);
    for (auto _ : state) {
        const double seconds = medianSeconds(
            21, [&] { return tavrolin::bench::secondsOf([&] { lookUpOnce(places); }); });
        const double processor =
            medianSeconds(21, [&] { return processorSecondsOf([&] { lookUpOnce(places); }); });
        tavrolin::bench::reportAbsolute(state, seconds, 0.001);
        tavrolin::bench::reportFigure(state, "CPU ms", processor * 1000);
    }
}
BENCHMARK(BM_GameFolder_RepeatedLookup)->UseManualTime()->Iterations(1);

} // namespace
