// An install with backup of all ten missions against cp of the same 62 files: the game's 31 files
// into a backup folder, then the campaign's 31 files over the game's.
#include "bench/Comparison.h"

#include "catalogue/CatalogueFile.h"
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

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void BM_InstallWithBackup(benchmark::State& state)
{
    const auto size = static_cast<size_t>(state.range(0));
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
    install::InstallRequest request;
    request.gameDirectory = game.string();
    request.campaignDirectory = campaign.string();
    request.missions.fill(true);

    // cp of the same files: three calls for the backup, three for the install.
    const auto copyWithCp = [&](const fs::path& backup) {
        for (const char* folder : {"Maps", "Missions", "Txt"}) {
            fs::create_directories(backup / folder);
            std::vector<std::string> arguments = {"cp"};
            for (const auto& entry : fs::directory_iterator(game / "Data" / folder))
                arguments.push_back(entry.path().string());
            arguments.push_back((backup / folder).string());
            secondsOfProgram(arguments);
        }
        for (const char* folder : {"Maps", "Missions", "Txt"}) {
            std::vector<std::string> arguments = {"cp"};
            for (const auto& entry : fs::directory_iterator(campaign / folder))
                arguments.push_back(entry.path().string());
            arguments.push_back((game / "Data" / folder).string());
            secondsOfProgram(arguments);
        }
    };

    const fs::path working = fs::current_path();
    int round = 0;
    for (auto _ : state) {
        std::vector<double> ours, reference;
        for (int repeat = 0; repeat < 3; ++repeat) {
            const fs::path ourBackup = root / ("Sicherung" + std::to_string(round));
            const fs::path cpBackup = root / ("Kopie" + std::to_string(round));
            ++round;
            ours.push_back(secondsOf([&] {
                BenchDialog dialog(ourBackup.string());
                install::runInstall(request, dialog, tree, catalogueDirectory.string());
            }));
            reference.push_back(secondsOf([&] { copyWithCp(cpBackup); }));
            fs::current_path(working);
            fs::remove_all(ourBackup);
            fs::remove_all(cpBackup);
        }
        const double goal = size >= 8 * 1024 * 1024 ? 1.15 : size <= 64 * 1024 ? 1.0 : 0;
        reportComparison(state, median(ours), median(reference), goal);
    }
    fs::remove_all(root);
}

BENCHMARK(BM_InstallWithBackup)
    ->Name("Install/backup+62 files")
    ->Arg(64 * 1024)
    ->Arg(1024 * 1024)
    ->Arg(8 * 1024 * 1024)
    ->UseManualTime()
    ->Iterations(1);

} // namespace

} // namespace tavrolin::bench
