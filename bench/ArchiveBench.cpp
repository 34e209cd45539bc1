// Adding a campaign from a 30 MB zip against bsdtar unpacking the same archive.
#include "archive/CampaignUnpacker.h"
#include "bench/Comparison.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>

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

} // namespace

BENCHMARK(BM_AddCampaignFromZip)->UseManualTime()->Iterations(1);
