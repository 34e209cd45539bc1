// Two real install runs into one game at the same time, in two processes. Linux only, since it
// forks.
#ifndef _WIN32

#include "install/InstallRun.h"

#include "FakeInstallDialog.h"
#include "InstallTestSupport.h"
#include "base/Errors.h"
#include "catalogue/CatalogueFile.h"
#include "catalogue/CatalogueSession.h"
#include "catalogue/CatalogueTree.h"
#include "install/GameFolderLock.h"
#include "support/ChildProcess.h"
#include "support/TempDirTest.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <unistd.h>

namespace tavrolin::install {
namespace {

namespace fs = std::filesystem;
using testing::readBytes;
using testing::writeBytes;

std::string contents(const MissionFile& member, const std::string& tag)
{
    return tag + " " + member.fileName();
}

// A dialog that stops the file work once the run has staged its first campaign file, tells the
// test so through one pipe and goes on when the test writes to the other.
class PausingDialog : public testing::FakeDialog {
public:
    PausingDialog(int paused, int proceed) : m_paused(paused), m_proceed(proceed) {}

    void runFileWork(const std::function<void(const ProgressReport& report)>& work) override
    {
        work([this](const InstallProgress& progress) {
            if (progress.step != InstallProgress::Step::Copying || ++m_copies != 2)
                return;
            char signal = 'p';
            if (::write(m_paused, &signal, 1) != 1 || ::read(m_proceed, &signal, 1) != 1)
                _exit(3);
        });
    }

private:
    int m_paused;
    int m_proceed;
    int m_copies = 0;
};

class TwoInstallsTest : public testing::TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        m_game = dir() / "S2";
        for (const MissionFile& member : MissionFileSet::all()) {
            writeBytes(member.inGameDirectory(m_game.string()), contents(member, "Spiel"));
            writeBytes(member.inCampaignDirectory(path("A")), contents(member, "A"));
            writeBytes(member.inCampaignDirectory(path("B")), contents(member, "B"));
        }
        fs::create_directories(dir() / "Katalog");
        CatalogueTree tree;
        tree.addLastChild(nullptr, "Kampagnen");
        catalogue_file::save(tree, catalogue_file::pathIn(path("Katalog")));
    }

    // One install of a campaign of all ten missions, as the main window starts it.
    void install(const std::string& campaign, testing::FakeDialog& dialog)
    {
        CatalogueSession catalogue(path("Katalog"));
        catalogue.load();
        InstallRequest request;
        request.gameDirectory = m_game.string();
        request.campaignDirectory = path(campaign);
        request.missions.fill(true);
        runInstall(request, dialog, catalogue);
    }

    // Which campaign's bytes each game file holds, "mixed" when they differ.
    std::string gameHolds() const
    {
        std::string holder;
        for (const MissionFile& member : MissionFileSet::all()) {
            const std::string bytes = readBytes(member.inGameDirectory(m_game.string()));
            const std::string tag = bytes.substr(0, bytes.find(' '));
            if (holder.empty())
                holder = tag;
            else if (holder != tag)
                return "mixed";
        }
        return holder;
    }

    std::vector<std::string> stagedFiles() const
    {
        std::vector<std::string> found;
        for (const char* folder : {"Maps", "Missions", "Txt"})
            for (const std::string& name : testing::entryNames(m_game / "Data" / folder))
                if (name.starts_with(".tavrolin-") && name.ends_with(".part"))
                    found.push_back(name);
        return found;
    }

    fs::path m_game;
};

// A run in another process has staged part of campaign A. An install of campaign B meanwhile is
// refused with its message, leaves the game and A's staged files alone, and A then completes.
// Afterwards B installs normally.
TEST_F(TwoInstallsTest, installWhileAnotherProcessInstalls_isRefusedAndNeitherMixes)
{
    int paused[2], proceed[2];
    ASSERT_EQ(pipe(paused), 0);
    ASSERT_EQ(pipe(proceed), 0);
    const pid_t first = tavrolin::testing::startChild(
        [&] {
            PausingDialog dialog(paused[1], proceed[0]);
            dialog.folderText = path("SicherungA");
            install("A", dialog);
            return dialog.messages ==
                           std::vector<std::string>{std::string("Information: ") +
                                                    install_messages::Success}
                       ? 0
                       : 4;
        },
        120);
    ASSERT_GT(first, 0);
    pollfd waiting{paused[0], POLLIN, 0};
    char signal = 0;
    ASSERT_EQ(poll(&waiting, 1, 60'000), 1) << "the first run did not reach its copying";
    ASSERT_EQ(read(paused[0], &signal, 1), 1);
    const std::vector<std::string> stagedByFirst = stagedFiles();
    ASSERT_EQ(stagedByFirst.size(), 1u);

    testing::FakeDialog second;
    second.backup = false;
    EXPECT_THROW(install("B", second), SilentAbort);
    EXPECT_EQ(second.messages,
              (std::vector<std::string>{
                  std::string("Warnung OK/Abbrechen: ") + install_messages::NoBackupWarning,
                  std::string("Warnung: ") + install_messages::GameFolderBusy}));
    EXPECT_EQ(gameHolds(), "Spiel");
    EXPECT_EQ(stagedFiles(), stagedByFirst);

    signal = 'g';
    ASSERT_EQ(write(proceed[1], &signal, 1), 1);
    const tavrolin::testing::ChildEnd end = tavrolin::testing::waitForChild(first);
    for (int descriptor : {paused[0], paused[1], proceed[0], proceed[1]})
        close(descriptor);
    EXPECT_TRUE(end.succeeded()) << end.describe();
    EXPECT_EQ(gameHolds(), "A");
    EXPECT_TRUE(stagedFiles().empty());
    EXPECT_EQ(testing::entryNames(m_game), std::set<std::string>{"Data"});

    testing::FakeDialog later;
    later.backup = false;
    install("B", later);
    EXPECT_EQ(gameHolds(), "B");
}

} // namespace
} // namespace tavrolin::install

#endif
