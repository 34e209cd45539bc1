// Load and save of Campaigns.itm at 10k, 100k and 1M nodes, against `cat` (reading the same file)
// and `cp` (writing a copy of it). The 1M rows carry the absolute goals, the peak memory of a
// fresh process doing the same work, and the ratio of the 1M time to the 100k time (10 is
// linear).
#include "bench/Comparison.h"

#include "catalogue/CatalogueFile.h"
#include "catalogue/CatalogueTree.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace tavrolin;
using namespace tavrolin::bench;

namespace {

constexpr double LoadGoalSeconds = 1.0;
constexpr double SaveGoalSeconds = 0.5;
constexpr double PeakGoalBytes = 150e6;
constexpr int Repeats = 3;

// A catalogue as players keep one, scaled up: names of two or three German words (Windows-1252,
// umlauts now and then) and a number, up to eight levels (0 to 7), most lines deep down; about
// 28 bytes a line. The same lines for the same count on every run.
std::string realisticCatalogue(int lines)
{
    static const char* const words[] = {
        "Kampagne", "Mission",  "Wikinger",   "R\xF6mer",     "Nubier",   "Japaner",
        "Insel",    "Gebirge",  "Sch\xE4tze", "Handel",       "Stra\xDF" "e", "Burg",
        "Festung",  "Grenzland", "K\xFCste",  "W\xFCste",     "S\xFCmpfe", "Eroberung",
        "R\xFC" "ckkehr", "Frieden", "Krieg", "Siedler", "K\xF6nigreich", "Erzminen",
        "Goldader", "Nordmark", "S\xFC" "dhafen", "Tal", "Fluss", "Ebene"};
    constexpr unsigned wordCount = sizeof words / sizeof *words;
    std::mt19937 random(20261216);
    std::string content;
    content.reserve(static_cast<size_t>(lines) * 30);
    unsigned level = 0;
    for (int line = 0; line < lines; ++line) {
        if (line > 0) {
            const unsigned step = random() % 100;
            if (step < 35 && level < 7)
                ++level;
            else if (step >= 85)
                level = random() % (level + 1);
        }
        content.append(level, '\t');
        content += words[random() % wordCount];
        content += ' ';
        content += words[random() % wordCount];
        if (random() % 2) {
            content += ' ';
            content += words[random() % wordCount];
        }
        content += ' ';
        content += std::to_string(1 + random() % 9999);
        content += "\r\n";
    }
    return content;
}

// The folder of the generated catalogues, removed when the program ends.
class Scratch {
public:
    Scratch()
    {
        m_folder = fs::temp_directory_path() / ("tavrolin-bench-" + std::to_string(getpid()));
        fs::create_directories(m_folder);
    }
    ~Scratch()
    {
        std::error_code ignored;
        fs::remove_all(m_folder, ignored);
    }
    // Campaigns.itm of the given size, written on first use.
    std::string catalogue(int lines)
    {
        const fs::path file = m_folder / ("Campaigns-" + std::to_string(lines) + ".itm");
        if (!fs::exists(file)) {
            std::ofstream out(file, std::ios::binary);
            out << realisticCatalogue(lines);
            if (!out)
                throw std::runtime_error("cannot write " + file.string());
        }
        return file.string();
    }
    std::string output(const std::string& name) const { return (m_folder / name).string(); }

private:
    fs::path m_folder;
};

Scratch& scratch()
{
    static Scratch folder;
    return folder;
}

template <typename Work> double bestOf(Work&& work)
{
    double best = 1e300;
    for (int repeat = 0; repeat < Repeats; ++repeat)
        best = std::min(best, work());
    return best;
}

double loadSeconds(const std::string& file)
{
    return bestOf([&] {
        CatalogueTree tree;
        return secondsOf([&] { catalogue_file::load(tree, file); });
    });
}

double saveSeconds(const std::string& file, const std::string& target)
{
    CatalogueTree tree;
    catalogue_file::load(tree, file);
    return bestOf([&] { return secondsOf([&] { catalogue_file::save(tree, target); }); });
}

// Child tasks: load, or load and save, one catalogue in a fresh process.
int loadTask(const std::vector<std::string>& arguments)
{
    CatalogueTree tree;
    catalogue_file::load(tree, arguments.at(0));
    return tree.nodeCount() > 0 ? 0 : 1;
}

int loadAndSaveTask(const std::vector<std::string>& arguments)
{
    CatalogueTree tree;
    catalogue_file::load(tree, arguments.at(0));
    catalogue_file::save(tree, arguments.at(1));
    return 0;
}

const bool registered = registerChildTask("catalogue-load", loadTask) &&
                        registerChildTask("catalogue-load-save", loadAndSaveTask);

void CatalogueLoad(benchmark::State& state)
{
    const int lines = static_cast<int>(state.range(0));
    const std::string file = scratch().catalogue(lines);
    for (auto _ : state) {
        const double ours = loadSeconds(file);
        const double reference = bestOf([&] { return secondsOfProgram({"cat", file}); });
        if (lines < 1000000) {
            reportComparison(state, ours, reference);
            continue;
        }
        reportComparisonWithGoal(state, ours, reference, LoadGoalSeconds);
        reportFigure(state, "x100k", ours / loadSeconds(scratch().catalogue(100000)));
        reportFigure(state, "peakMB", peakBytesOfChildTask("catalogue-load", {file}) / 1e6,
                     PeakGoalBytes / 1e6);
    }
    state.counters["MB"] = double(fs::file_size(file)) / 1e6;
}

void CatalogueSave(benchmark::State& state)
{
    const int lines = static_cast<int>(state.range(0));
    const std::string file = scratch().catalogue(lines);
    const std::string ours = scratch().output("saved.itm");
    const std::string copy = scratch().output("copied.itm");
    for (auto _ : state) {
        const double oursSeconds = saveSeconds(file, ours);
        const double reference = bestOf([&] { return secondsOfProgram({"cp", file, copy}); });
        if (lines < 1000000) {
            reportComparison(state, oursSeconds, reference);
            continue;
        }
        reportComparisonWithGoal(state, oursSeconds, reference, SaveGoalSeconds);
        reportFigure(state, "x100k",
                     oursSeconds / saveSeconds(scratch().catalogue(100000), ours));
        reportFigure(state, "peakMB",
                     peakBytesOfChildTask("catalogue-load-save", {file, ours}) / 1e6,
                     PeakGoalBytes / 1e6);
    }
    state.counters["MB"] = double(fs::file_size(file)) / 1e6;
}

} // namespace

BENCHMARK(CatalogueLoad)->Arg(10000)->Arg(100000)->Arg(1000000)->UseManualTime()->Iterations(1);
BENCHMARK(CatalogueSave)->Arg(10000)->Arg(100000)->Arg(1000000)->UseManualTime()->Iterations(1);
