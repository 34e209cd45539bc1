// An install with backup of all ten missions against copies of the same 62 files (the game's 31
// files into a backup folder, then the campaign's 31 files over the game's): a durable copy, cp
// followed by sync of the 62 files and their six folders, which is the fair reference for an
// install that writes through to the disk; and plain cp, which leaves the writing to the system.
// The install backs up by hard links, as it does where the backup folder lies on the game's file
// system (here both lie in the temporary folder), or with the copies forced, as it does on another
// file system. Each row repeats its pair of measurements and shows the medians and the spread.
#include "bench/Comparison.h"

#include "catalogue/CatalogueFile.h"
#include "catalogue/CatalogueSession.h"
#include "catalogue/CatalogueTree.h"
#include "install/InstallRun.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

namespace tavrolin::bench {

namespace {

namespace fs = std::filesystem;
using install::MissionFile;
using install::MissionFileSet;

// The dialog of a run that backs up into one folder and asks nothing.
class BenchDialog : public install::InstallDialogPort {
public:
    explicit BenchDialog(std::string folder) : m_folder(std::move(folder)) {}
    bool backupWanted() override { return true; }
    std::string backupFolderText() override { return m_folder; }
    void setBackupFolderText(const std::string& text) override { m_folder = text; }
    void showError(const std::string&) override {}
    void showWarning(const std::string&) override {}
    void showInformation(const std::string&) override {}
    bool confirmWithoutBackup(const std::string&) override { return true; }
    void selectNode(CatalogueNode*) override {}
    void closeDialog() override {}

private:
    std::string m_folder;
};

void writeFile(const fs::path& path, size_t size, unsigned seed)
{
    fs::create_directories(path.parent_path());
    std::string bytes(size, '\0');
    std::mt19937 random(seed);
    for (char& byte : bytes)
        byte = static_cast<char>(random());
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(size));
}

// How the reference copies: cp alone, or cp followed by sync of what it wrote.
enum class Reference { Copy = 0, DurableCopy = 1 };
// How the install backs up the game files it replaces.
enum class Way { Links = 0, Copies = 1 };

// Pairs of measurements per row.
constexpr int Repeats = 7;

void BM_InstallWithBackup(benchmark::State& state)
{
    const auto size = static_cast<size_t>(state.range(0));
    const auto kind = static_cast<Reference>(state.range(1));
    const auto way = static_cast<Way>(state.range(2));
    const fs::path root = fs::temp_directory_path() /
                          ("tavrolin-bench-install-" + std::to_string(std::random_device()()));
    const fs::path game = root / "S2";
    const fs::path campaign = root / "Kampagne";
    const fs::path catalogueDirectory = root / "Katalog";
    fs::create_directories(root / "config");
    fs::create_directories(catalogueDirectory);
    setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    unsigned seed = 1;
    for (const MissionFile& member : MissionFileSet::all()) {
        writeFile(member.inGameDirectory(game.string()), size, seed++);
        writeFile(member.inCampaignDirectory(campaign.string()), size, seed++);
    }
    CatalogueTree tree;
    tree.addLastChild(nullptr, "Kampagnen");
    catalogue_file::save(tree, catalogue_file::pathIn(catalogueDirectory.string()));
    CatalogueSession catalogue(catalogueDirectory.string());
    catalogue.load();
    install::InstallRequest request;
    request.gameDirectory = game.string();
    request.campaignDirectory = campaign.string();
    request.missions.fill(true);
    request.linkReplacedFiles = way == Way::Links;

    // cp of the same files: three calls for the backup, three for the install; then, for the
    // durable copy, one sync of the 62 files and the six folders they went into.
    const auto copyWithCp = [&](const fs::path& backup) {
        std::vector<std::string> written = {"sync"};
        for (const char* folder : {"Maps", "Missions", "Txt"}) {
            fs::create_directories(backup / folder);
            std::vector<std::string> arguments = {"cp"};
            for (const auto& entry : fs::directory_iterator(game / "Data" / folder)) {
                arguments.push_back(entry.path().string());
                written.push_back((backup / folder / entry.path().filename()).string());
            }
            arguments.push_back((backup / folder).string());
            secondsOfProgram(arguments);
            written.push_back((backup / folder).string());
        }
        for (const char* folder : {"Maps", "Missions", "Txt"}) {
            std::vector<std::string> arguments = {"cp"};
            for (const auto& entry : fs::directory_iterator(campaign / folder)) {
                arguments.push_back(entry.path().string());
                written.push_back((game / "Data" / folder / entry.path().filename()).string());
            }
            arguments.push_back((game / "Data" / folder).string());
            secondsOfProgram(arguments);
            written.push_back((game / "Data" / folder).string());
        }
        if (kind == Reference::DurableCopy)
            secondsOfProgram(written);
    };

    const fs::path working = fs::current_path();
    int round = 0;
    for (auto _ : state) {
        std::vector<double> ours, reference;
        for (int repeat = 0; repeat < Repeats; ++repeat) {
            const fs::path ourBackup = root / ("Sicherung" + std::to_string(round));
            const fs::path cpBackup = root / ("Kopie" + std::to_string(round));
            ++round;
            // Each side starts with nothing of the other's left to write, and the side that goes
            // first changes from pair to pair, so that a change of the machine's load meets both.
            const auto measureOurs = [&] {
                secondsOfProgram({"sync", "-f", root.string()});
                ours.push_back(secondsOf([&] {
                    BenchDialog dialog(ourBackup.string());
                    install::runInstall(request, dialog, catalogue);
                }));
                fs::current_path(working);
            };
            const auto measureReference = [&] {
                secondsOfProgram({"sync", "-f", root.string()});
                reference.push_back(secondsOf([&] { copyWithCp(cpBackup); }));
            };
            if (repeat % 2 == 0) {
                measureOurs();
                measureReference();
            } else {
                measureReference();
                measureOurs();
            }
            fs::remove_all(ourBackup);
            fs::remove_all(cpBackup);
        }
        double goal = 0;
        if (kind == Reference::DurableCopy && way == Way::Links)
            goal = size >= 8 * 1024 * 1024 ? 0.6 : size <= 64 * 1024 ? 0.4 : 0;
        else if (kind == Reference::DurableCopy)
            goal = size >= 8 * 1024 * 1024 ? 1.0 : size <= 64 * 1024 ? 0.7 : 0;
        reportRepeatedComparison(state, ours, reference, goal);
    }
    fs::remove_all(root);
}

BENCHMARK(BM_InstallWithBackup)
    ->Name("Install/links vs cp+sync")
    ->Args({64 * 1024, int(Reference::DurableCopy), int(Way::Links)})
    ->Args({1024 * 1024, int(Reference::DurableCopy), int(Way::Links)})
    ->Args({8 * 1024 * 1024, int(Reference::DurableCopy), int(Way::Links)})
    ->UseManualTime()
    ->Iterations(1);

BENCHMARK(BM_InstallWithBackup)
    ->Name("Install/copies vs cp+sync")
    ->Args({64 * 1024, int(Reference::DurableCopy), int(Way::Copies)})
    ->Args({1024 * 1024, int(Reference::DurableCopy), int(Way::Copies)})
    ->Args({8 * 1024 * 1024, int(Reference::DurableCopy), int(Way::Copies)})
    ->UseManualTime()
    ->Iterations(1);

BENCHMARK(BM_InstallWithBackup)
    ->Name("Install/links vs cp")
    ->Args({64 * 1024, int(Reference::Copy), int(Way::Links)})
    ->Args({1024 * 1024, int(Reference::Copy), int(Way::Links)})
    ->Args({8 * 1024 * 1024, int(Reference::Copy), int(Way::Links)})
    ->UseManualTime()
    ->Iterations(1);

} // namespace

} // namespace tavrolin::bench
