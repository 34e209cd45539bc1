// The campaign preview: reading and drawing the ten maps of a campaign of 256 × 256 maps against
// cat of the same files, and the preview window opened on that campaign from the main window in
// a fresh process: how long until it shows its content, and the longest the GUI thread stalls
// meanwhile. Then the same window on hostile texts: a 16 MB table of 65,535 slots that all name
// one string of 8 KB, and a letter of 15 MB without a line break or a blank, with the missions
// changed back and forth: the longest stall, and the memory the process takes on for it.
#include "bench/Comparison.h"
#include "catalogue/CatalogueTree.h"
#include "catalogue/NodeKey.h"
#include "preview/CampaignPreview.h"
#include "preview/MapFile.h"
#include "preview/MapPicture.h"
#include "preview/TextTable.h"
#include "store/SettingsAccessor.h"
#include "store/SettingsKeys.h"
#include "support/CampaignFileWriter.h"
#include "ui/Application.h"
#include "ui/CampaignPreviewWindow.h"
#include "ui/Forms.h"
#include "ui/Unit1.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QListWidget>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <time.h>
#include <unistd.h>

namespace tavrolin::bench {

namespace {

namespace fs = std::filesystem;
using testing::CampaignFileWriter;
using testing::MapFileWriter;

constexpr int MapSide = 256;
constexpr int Missions = 10;

// A campaign of ten 256 × 256 maps with mixed terrain, trees, granite and light, with its
// scripts and texts, in a temporary folder removed when the program ends.
class Campaign {
public:
    Campaign()
    {
        m_root =
            fs::temp_directory_path() / ("tavrolin-bench-preview-" + std::to_string(::getpid()));
        fs::create_directories(m_root);
        const fs::path folder = m_root / "kampagne";
        CampaignFileWriter::writeCampaign(folder, "Bench");
        std::mt19937 random(20);
        for (int mission = 0; mission < Missions; ++mission) {
            MapFileWriter map(MapSide, MapSide);
            map.title = "Bench " + std::to_string(mission + 1);
            for (int block = 0; block < MapFileWriter::BlockCount; ++block)
                for (std::uint8_t& node : map.blocks[block])
                    node = static_cast<std::uint8_t>(random());
            const fs::path file = CampaignFileWriter::mapFile(folder, mission);
            map.writeTo(file);
            m_maps.push_back(file.string());
        }
        m_folder = folder.string();
    }
    ~Campaign()
    {
        std::error_code ignored;
        fs::remove_all(m_root, ignored);
    }

    const std::string& folder() const { return m_folder; }
    const std::vector<std::string>& maps() const { return m_maps; }
    fs::path scratchFile(const std::string& name) const { return m_root / name; }

private:
    fs::path m_root;
    std::string m_folder;
    std::vector<std::string> m_maps;
};

Campaign& campaign()
{
    static Campaign instance;
    return instance;
}

// A campaign of ten small missions whose first text table is hostile, in a folder of its own
// below the bench's temporary folder.
std::string hostileCampaign(const std::string& name, const std::string& firstTable)
{
    const fs::path folder = campaign().scratchFile(name);
    CampaignFileWriter::writeCampaign(folder, "Feind");
    MapFileWriter::writeBytes(CampaignFileWriter::textFile(folder, 0), firstTable);
    return folder.string();
}

// 16 MB: a table of 65,535 slots that all name one string of 8 KB, and bytes that no slot names
// up to the size the reader still takes.
std::string manySlotsTable()
{
    std::string table = "\xE7\xFD";
    table.append(8, '\0');
    MapFileWriter::putU16(table, 2, 65535);
    MapFileWriter::putU16(table, 4, 1);
    std::string offset(4, '\0');
    MapFileWriter::putU32(offset, 0, 4 * 65535);
    for (int slot = 0; slot < 65535; ++slot)
        table += offset;
    table += std::string(8 << 10, 'x') + '\0';
    table.resize(preview::MaxTextFileBytes, 'y');
    return table;
}

// A letter of 15 MB without a line break or a blank, and a short task.
std::string longLetterTable()
{
    std::string letter(15 << 20, 'a');
    for (std::size_t at = 0; at < letter.size(); ++at)
        letter[at] = static_cast<char>('a' + at % 26);
    return CampaignFileWriter::textTable({letter, "Aufgabe"});
}

// A figure of this process from /proc/self/status, in bytes ("VmRSS", "VmHWM").
double statusBytes(const std::string& field)
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(field + ":", 0) == 0)
            return std::stod(line.substr(field.size() + 1)) * 1024;
    return 0;
}

// The processor time the calling thread has used, in milliseconds.
double threadMilliseconds()
{
    timespec time{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time);
    return static_cast<double>(time.tv_sec) * 1e3 + static_cast<double>(time.tv_nsec) / 1e6;
}

// Read and drawn as the preview does it; the pictures' sizes checked, so that nothing is left
// out.
double tenMapsSeconds()
{
    std::size_t pixels = 0;
    const double seconds = secondsOf([&] {
        for (const std::string& file : campaign().maps())
            pixels += preview::drawMap(preview::readMapFile(file)).rgb.size() / 3;
    });
    if (pixels != static_cast<std::size_t>(Missions) * 2 * MapSide * MapSide)
        throw std::runtime_error("a map was not drawn");
    return seconds;
}

void BM_Preview_TenMaps256(benchmark::State& state)
{
    try {
        std::vector<std::string> cat{"cat"};
        cat.insert(cat.end(), campaign().maps().begin(), campaign().maps().end());
        secondsOfProgram(cat); // every file in the page cache
        double ours = 1e9;
        double reference = 1e9;
        double whole = 1e9;
        for (auto _ : state) {
            for (int round = 0; round < 5; ++round) {
                reference = std::min(reference, secondsOfProgram(cat));
                ours = std::min(ours, tenMapsSeconds());
                whole = std::min(
                    whole, secondsOf([] {
                        if (preview::previewCampaign(campaign().folder()).missions.size() !=
                            Missions)
                            throw std::runtime_error("missions missing");
                    }));
            }
        }
        reportComparisonWithGoal(state, ours, reference, 0.030);
        reportFigure(state, "with scripts and texts ms", whole * 1e3);
    } catch (const std::exception& error) {
        state.SkipWithError(error.what());
    }
}
BENCHMARK(BM_Preview_TenMaps256)->UseManualTime()->Iterations(1);

// In a process of its own, as the program runs: the main window started on a catalogue of one
// campaign and that campaign selected, then "Kampagnenvorschau..." chosen; the time until the
// window shows its content, while a timer on the GUI thread ticks every 5 ms. Arguments: the
// campaign folder, a fresh folder for the catalogue and the settings, the file that gets
// "<ms until shown> <longest stall ms> <GUI thread's processor ms within that stall> <bytes the
// process took on since the window was chosen>", and optionally "wechseln": then the missions
// change back and forth once the content shows, and count too.
int openWindowTask(const std::vector<std::string>& arguments)
{
    if (arguments.size() != 3 && arguments.size() != 4)
        return 2;
    const bool changeMissions = arguments.size() == 4 && arguments[3] == "wechseln";
    const QString scratch = QString::fromStdString(arguments[1]);
    for (const char* name : {"config", "cache", "data"})
        QDir(scratch).mkpath(QString::fromLatin1(name));
    qputenv("XDG_CONFIG_HOME", (scratch + QStringLiteral("/config")).toUtf8());
    qputenv("XDG_CACHE_HOME", (scratch + QStringLiteral("/cache")).toUtf8());
    qputenv("XDG_DATA_HOME", (scratch + QStringLiteral("/data")).toUtf8());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The first start takes the working folder as the catalogue folder.
    std::ofstream((arguments[1] + "/Campaigns.itm").c_str(), std::ios::binary) << "Bench\r\n";
    QDir::setCurrent(scratch);

    int argc = 1;
    char name[] = "tavrolin-bench";
    char* argv[] = {name, nullptr};
    QApplication application(argc, argv);
    initialiseApplication();
    createApplicationWindows();
    showMainWindow();
    QElapsedTimer startUp;
    startUp.start();
    while (!Form1->firstActivationDone() && startUp.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    CatalogueNode* node = Form1->catalogue().topLevelNode(0);
    if (!node)
        return 1;
    {
        SettingsAccessor registry;
        registry.openKey(nodeKeyPath(*node), true);
        registry.writeString(settings::NodePathValue, arguments[0]);
    }
    Form1->setSelectedNode(node);
    // The main window settles first: the mission list's tool tips, the installed-campaign mark.
    while (startUp.elapsed() < 1000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);

    QElapsedTimer opening;
    constexpr int TickMilliseconds = 5;
    qint64 longestStallNs = 0;
    // The processor time the GUI thread spent within that stall: on a machine busy with other
    // work, the rest of the stall is waiting for a processor.
    double busyInLongestStallMs = 0;
    double busySinceStartMs = 0;
    QElapsedTimer sinceTick;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    probe.setInterval(TickMilliseconds);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const qint64 stallNs = sinceTick.nsecsElapsed() - TickMilliseconds * 1'000'000;
        const double busyMs = threadMilliseconds();
        if (stallNs > longestStallNs) {
            longestStallNs = stallNs;
            busyInLongestStallMs = busyMs - busySinceStartMs;
        }
        busySinceStartMs = busyMs;
        sinceTick.restart();
    });

    QEventLoop loop;
    qint64 shownNs = -1;
    int step = 0; // of the changes of mission
    // The peak resident memory starts again from what the process holds now.
    std::ofstream("/proc/self/clear_refs") << "5";
    const double residentBefore = statusBytes("VmRSS");
    QTimer::singleShot(0, [&] {
        opening.start();
        Form1->Kampagnenvorschau1->trigger();
        QObject::connect(Form1->previewWindow(), &CampaignPreviewWindow::contentShown, &loop, [&] {
            shownNs = opening.nsecsElapsed();
            if (!changeMissions) {
                // Some more ticks after the content came, for the painting that follows.
                QTimer::singleShot(100, &loop, &QEventLoop::quit);
                return;
            }
            // Each mission in turn with the first between, 50 ms apart, then some more ticks.
            QListWidget* missions = Form1->previewWindow()->MissionList;
            auto* changer = new QTimer(&loop);
            QObject::connect(changer, &QTimer::timeout, &loop, [&, missions, changer] {
                if (step == 2 * Missions) {
                    changer->stop();
                    QTimer::singleShot(100, &loop, &QEventLoop::quit);
                    return;
                }
                missions->setCurrentRow(step % 2 == 0 ? step / 2 : 0);
                ++step;
            });
            changer->start(50);
        });
    });
    busySinceStartMs = threadMilliseconds();
    sinceTick.start();
    probe.start();
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    loop.exec();
    probe.stop();
    const double addedBytes = statusBytes("VmHWM") - residentBefore;
    const bool complete = shownNs >= 0 && Form1->previewWindow()->MissionList->count() == Missions;
    destroyApplicationWindows();
    if (!complete)
        return 1;
    std::ofstream(arguments[2]) << shownNs / 1e6 << ' ' << longestStallNs / 1e6 << ' '
                                << busyInLongestStallMs << ' ' << addedBytes << '\n';
    return 0;
}

const bool registered = registerChildTask("preview-window", openWindowTask);

void BM_Preview_WindowOpen(benchmark::State& state)
{
    try {
        const std::string figures = campaign().scratchFile("window-figures").string();
        double fastestMs = 1e9;
        double worstStallMs = 0;
        double busyInWorstStallMs = 0;
        for (auto _ : state) {
            for (int round = 0; round < 3; ++round) {
                const fs::path scratch = campaign().scratchFile("run" + std::to_string(round));
                fs::create_directories(scratch);
                peakBytesOfChildTask("preview-window",
                                     {campaign().folder(), scratch.string(), figures});
                double shownMs = 0;
                double stallMs = 0;
                double busyMs = 0;
                std::ifstream(figures) >> shownMs >> stallMs >> busyMs;
                fastestMs = std::min(fastestMs, shownMs);
                if (stallMs > worstStallMs) {
                    worstStallMs = stallMs;
                    busyInWorstStallMs = busyMs;
                }
            }
        }
        reportAbsolute(state, fastestMs / 1e3, 0.150);
        reportFigure(state, "GUI stall ms", worstStallMs, 50);
        reportFigure(state, "GUI busy in it ms", busyInWorstStallMs);
    } catch (const std::exception& error) {
        state.SkipWithError(error.what());
    }
}
BENCHMARK(BM_Preview_WindowOpen)->UseManualTime()->Iterations(1);

// The window opened on a campaign whose first mission has a hostile text table, the missions
// changed back and forth: the time until the content shows (no goal), the longest GUI stall
// (goal 50 ms) and the memory taken on meanwhile against the file's size (goal 4 times).
void hostileTextRow(benchmark::State& state, const std::string& name, const std::string& table)
{
    try {
        const std::string folder = hostileCampaign(name, table);
        const std::string figures = campaign().scratchFile(name + "-figures").string();
        double fastestMs = 1e9;
        double worstStallMs = 0;
        double busyInWorstStallMs = 0;
        double mostAddedBytes = 0;
        for (auto _ : state) {
            for (int round = 0; round < 3; ++round) {
                const fs::path scratch =
                    campaign().scratchFile(name + "-run" + std::to_string(round));
                fs::create_directories(scratch);
                peakBytesOfChildTask("preview-window",
                                     {folder, scratch.string(), figures, "wechseln"});
                double shownMs = 0;
                double stallMs = 0;
                double busyMs = 0;
                double addedBytes = 0;
                std::ifstream(figures) >> shownMs >> stallMs >> busyMs >> addedBytes;
                fastestMs = std::min(fastestMs, shownMs);
                mostAddedBytes = std::max(mostAddedBytes, addedBytes);
                if (stallMs > worstStallMs) {
                    worstStallMs = stallMs;
                    busyInWorstStallMs = busyMs;
                }
            }
        }
        reportAbsolute(state, fastestMs / 1e3);
        reportFigure(state, "GUI stall ms", worstStallMs, 50);
        reportFigure(state, "GUI busy in it ms", busyInWorstStallMs);
        reportFigure(state, "added MB", mostAddedBytes / 1e6);
        reportFigure(state, "added x file", mostAddedBytes / double(table.size()), 4);
    } catch (const std::exception& error) {
        state.SkipWithError(error.what());
    }
}

void BM_Preview_Table16MB65535Slots(benchmark::State& state)
{
    hostileTextRow(state, "viele-eintraege", manySlotsTable());
}
BENCHMARK(BM_Preview_Table16MB65535Slots)->UseManualTime()->Iterations(1);

void BM_Preview_Letter15MBWithoutLineBreak(benchmark::State& state)
{
    hostileTextRow(state, "langer-brief", longLetterTable());
}
BENCHMARK(BM_Preview_Letter15MBWithoutLineBreak)->UseManualTime()->Iterations(1);

} // namespace

} // namespace tavrolin::bench
