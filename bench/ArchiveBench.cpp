// Adding a campaign from a 30 MB zip against bsdtar unpacking the same archive; and how soon a
// cancel takes effect while a campaign with an entry of 200 MB is checked or unpacked.
#include "archive/CampaignUnpacker.h"
#include "bench/Comparison.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>

namespace fs = std::filesystem;

namespace {

// The 31 files of a campaign with a readme, some 39 MB of bytes drawn from 64 values, which
// deflate packs to about 30 MB.
void writeCampaignZip(const std::string& path)
{
    std::mt19937 random(2024);
    std::vector<std::string> names{"Txt/Ongame.ger", "Liesmich.txt"};
    for (int mission = 0; mission < 10; ++mission) {
        const std::string digit(1, static_cast<char>('0' + mission));
        names.push_back("Maps/Miss20" + digit + ".wld");
        names.push_back("Missions/Mis_000" + digit + ".rtx");
        names.push_back("Txt/Miss_00" + digit + ".ger");
    }
    struct archive* a = archive_write_new();
    archive_write_set_format_zip(a);
    if (archive_write_open_filename(a, path.c_str()) != ARCHIVE_OK)
        throw std::runtime_error(archive_error_string(a));
    std::string content(1280 * 1024, '\0');
    for (const std::string& name : names) {
        for (char& c : content)
            c = static_cast<char>('0' + random() % 64);
        struct archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, ("Bench-Kampagne/" + name).c_str());
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_perm(entry, 0644);
        archive_entry_set_size(entry, static_cast<la_int64_t>(content.size()));
        archive_write_header(a, entry);
        archive_write_data(a, content.data(), content.size());
        archive_entry_free(entry);
    }
    archive_write_close(a);
    archive_write_free(a);
}

void BM_AddCampaignFromZip(benchmark::State& state)
{
    const fs::path work = fs::temp_directory_path() / "tavrolin-bench-archive";
    fs::remove_all(work);
    fs::create_directories(work);
    const std::string zip = (work / "kampagne.zip").string();
    writeCampaignZip(zip);
    const fs::path reference = work / "bsdtar";
    const fs::path campaigns = work / "Kampagnen";

    double ours = 1e9;
    double referenceSeconds = 1e9;
    for (auto _ : state) {
        // Best of three of each, alternating, on a warm page cache.
        for (int round = 0; round < 3; ++round) {
            fs::remove_all(reference);
            fs::create_directories(reference);
            referenceSeconds = std::min(
                referenceSeconds, tavrolin::bench::secondsOfProgram(
                                      {"bsdtar", "-xf", zip, "-C", reference.string()}));
            fs::remove_all(campaigns);
            ours = std::min(ours, tavrolin::bench::secondsOf([&] {
                                tavrolin::archive::unpackCampaign(zip, campaigns.string());
                            }));
        }
    }
    tavrolin::bench::reportComparison(state, ours, referenceSeconds, 1.3);
    tavrolin::bench::reportFigure(state, "zip MB", double(fs::file_size(zip)) / 1e6);
    fs::remove_all(work);
}

// A campaign with a film of 200 MB that does not pack, in an archive of the given libarchive
// format, filter and options, written piece by piece.
void writeCampaignWithFilm(const std::string& path, const std::string& format,
                           const std::string& filter, const std::string& options)
{
    struct archive* a = archive_write_new();
    archive_write_set_format_by_name(a, format.c_str());
    if (!filter.empty())
        archive_write_add_filter_by_name(a, filter.c_str());
    if (!options.empty())
        archive_write_set_options(a, options.c_str());
    if (archive_write_open_filename(a, path.c_str()) != ARCHIVE_OK)
        throw std::runtime_error(archive_error_string(a));
    const auto add = [a](const std::string& name, la_int64_t size,
                         const std::function<void(std::string&)>& fill) {
        struct archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, ("Bench-Kampagne/" + name).c_str());
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_perm(entry, 0644);
        archive_entry_set_size(entry, size);
        archive_write_header(a, entry);
        std::string piece;
        for (la_int64_t written = 0; written < size; written += la_int64_t(piece.size())) {
            piece.assign(static_cast<size_t>(std::min<la_int64_t>(size - written, 1 << 20)), '\0');
            fill(piece);
            archive_write_data(a, piece.data(), piece.size());
        }
        archive_entry_free(entry);
    };
    for (int mission = 0; mission < 10; ++mission) {
        const std::string digit(1, static_cast<char>('0' + mission));
        for (const std::string& name : {"Maps/Miss20" + digit + ".wld",
                                        "Missions/Mis_000" + digit + ".rtx",
                                        "Txt/Miss_00" + digit + ".ger"})
            add(name, 1000, [](std::string& piece) { piece.assign(piece.size(), 'k'); });
    }
    add("Txt/Ongame.ger", 1000, [](std::string& piece) { piece.assign(piece.size(), 'o'); });
    std::mt19937_64 random(200);
    add("Film.avi", la_int64_t(200) << 20, [&random](std::string& piece) {
        for (size_t at = 0; at + 8 <= piece.size(); at += 8) {
            const std::uint64_t bits = random();
            std::memcpy(piece.data() + at, &bits, 8);
        }
    });
    archive_write_close(a);
    archive_write_free(a);
}

// Unpacks the archive on a thread and cancels it that long after the phase began; returns the
// seconds from the cancel until the unpacking has ended and cleaned up, or a negative number when
// the phase had ended before.
double secondsToCancel(const std::string& archivePath, const std::string& campaigns,
                       tavrolin::archive::UnpackProgress::Phase phase,
                       std::chrono::milliseconds after)
{
    using tavrolin::archive::UnpackProgress;
    std::atomic<int> seenPhase{-1};
    std::atomic<bool> cancel{false};
    std::atomic<bool> ended{false};
    std::thread worker([&] {
        try {
            tavrolin::archive::unpackCampaign(archivePath, campaigns,
                                              [&](const UnpackProgress& progress) {
                                                  seenPhase = static_cast<int>(progress.phase);
                                                  return !cancel.load();
                                              });
        } catch (const std::exception&) {
        }
        ended = true;
    });
    const int wanted = static_cast<int>(phase);
    while (!ended && seenPhase < wanted)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    const auto phaseBegan = std::chrono::steady_clock::now();
    while (!ended && seenPhase == wanted && std::chrono::steady_clock::now() - phaseBegan < after)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    const bool reached = !ended && seenPhase == wanted;
    const auto start = std::chrono::steady_clock::now();
    cancel = true;
    worker.join();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    fs::remove_all(campaigns);
    return reached ? seconds : -1;
}

// For each format, in the check and while unpacking, "Abbrechen" 0.1, 0.3 and 1 s after the
// phase began: the longest time until the unpacking has stopped and removed what it wrote (goal
// 0.5 s). A compressed tar is
// unpacked in the check to be passed over; bzip2 is the slowest to unpack of the formats that
// campaigns come in. zip and 7z are stored, which their writers can make quickly.
void BM_AddCampaign_Cancel200MBEntry(benchmark::State& state)
{
    using tavrolin::archive::UnpackProgress;
    const fs::path work = fs::temp_directory_path() / "tavrolin-bench-cancel";
    fs::remove_all(work);
    fs::create_directories(work);
    struct Format {
        std::string name;
        std::string format;
        std::string filter;
        std::string options;
    };
    const std::vector<Format> formats{{"tar.bz2", "pax", "bzip2", ""},
                                      {"tar.zst", "pax", "zstd", ""},
                                      {"zip", "zip", "", "zip:compression=store"},
                                      {"7z", "7zip", "", "7zip:compression=copy"}};
    double worst = 0;
    try {
        for (auto _ : state) {
            for (const Format& format : formats) {
                const std::string file = (work / ("film." + format.name)).string();
                writeCampaignWithFilm(file, format.format, format.filter, format.options);
                for (const auto phase :
                     {UnpackProgress::Phase::Checking, UnpackProgress::Phase::Unpacking}) {
                    double phaseWorst = -1;
                    for (const int after : {100, 300, 1000})
                        phaseWorst = std::max(
                            phaseWorst, secondsToCancel(file, (work / "Kampagnen").string(), phase,
                                                        std::chrono::milliseconds(after)));
                    // A phase over within a tenth of a second (a zip's check skips the film)
                    // has no figure.
                    if (phaseWorst < 0)
                        continue;
                    const char* when =
                        phase == UnpackProgress::Phase::Checking ? " check ms" : " unpack ms";
                    tavrolin::bench::reportFigure(state, format.name + when, phaseWorst * 1e3);
                    worst = std::max(worst, phaseWorst);
                }
                fs::remove(file);
            }
        }
        tavrolin::bench::reportAbsolute(state, worst, 0.5);
    } catch (const std::exception& error) {
        state.SkipWithError(error.what());
    }
    fs::remove_all(work);
}

} // namespace

BENCHMARK(BM_AddCampaignFromZip)->UseManualTime()->Iterations(1);
BENCHMARK(BM_AddCampaign_Cancel200MBEntry)->UseManualTime()->Iterations(1);
