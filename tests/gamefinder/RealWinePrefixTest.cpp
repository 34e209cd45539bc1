// Against a prefix that Wine itself made: the key added as a 32-bit installer adds it, found in
// the 32-bit view of the 64-bit prefix and mapped to the Linux folder. Skipped without Wine.
#include "gamefinder/GameFolderLookup.h"
#include "support/TempDirTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

namespace fs = std::filesystem;
namespace gamefinder = tavrolin::gamefinder;

bool onPath(const std::string& program)
{
    const char* path = std::getenv("PATH");
    std::string rest = path ? path : "";
    while (!rest.empty()) {
        const std::size_t end = std::min(rest.find(':'), rest.size());
        if (::access((rest.substr(0, end) + "/" + program).c_str(), X_OK) == 0)
            return true;
        rest.erase(0, end + 1);
    }
    return false;
}

class RealWinePrefixTest : public tavrolin::testing::TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        if (!onPath("wine") || !onPath("wineboot") || !onPath("wineserver"))
            GTEST_SKIP() << "Wine is not installed";
        m_prefix = path("home/.wine");
        fs::create_directories(m_prefix);
        // Wine of its own: this prefix gets its own wineserver, no window and no add-ons.
        setEnvironment("WINEPREFIX", m_prefix);
        setEnvironment("WINEDEBUG", "-all");
        setEnvironment("WINEDLLOVERRIDES", "mscoree,mshtml=");
        ::unsetenv("DISPLAY");
        ::unsetenv("WAYLAND_DISPLAY");
        m_started = true;
    }

    void TearDown() override
    {
        if (m_started)
            run({"wineserver", "-k"});
        ::unsetenv("WINEPREFIX");
        TempDirTest::TearDown();
    }

    // Runs a program with its output discarded, so that a server it leaves behind holds no
    // pipe of the test's. Returns its exit status.
    static int run(const std::vector<std::string>& arguments)
    {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        for (const int descriptor : {0, 1, 2})
            posix_spawn_file_actions_addopen(&actions, descriptor, "/dev/null",
                                             descriptor == 0 ? O_RDONLY : O_WRONLY, 0);
        std::vector<char*> argv;
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        pid_t child = 0;
        const int spawned =
            posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0)
            return -1;
        int status = 0;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string m_prefix;
    bool m_started = false;
};

TEST_F(RealWinePrefixTest, keyAddedBy32BitInstaller_foundAsTheLinuxFolder)
{
    ASSERT_EQ(run({"wineboot", "-i"}), 0);
    ASSERT_EQ(run({"wine", "reg", "add", "HKLM\\Software\\BLUE_BYTE\\SETTLERS2", "/v", "PATH",
                   "/d", "C:\\Program Files\\BlueByte\\Settlers2", "/reg:32", "/f"}),
              0);
    // The server writes its registry to disk as it ends.
    run({"wineserver", "-w"});

    const std::string game = m_prefix + "/drive_c/Program Files/BLUEBYTE/SETTLERS2";
    fs::create_directories(game + "/DATA/MAPS");
    fs::create_directories(game + "/DATA/MISSIONS");
    std::ofstream(game + "/S2.EXE") << "game";

    const auto found = gamefinder::lookUpGameFolderInWinePrefixes({path("home"), ""});
    EXPECT_EQ(found.source, gamefinder::GameFolderSource::WinePrefix);
    EXPECT_EQ(found.folder, game);
    EXPECT_EQ(found.rawValue, "C:\\Program Files\\BlueByte\\Settlers2");
    EXPECT_EQ(found.prefix.folder, m_prefix);
    EXPECT_TRUE(found.holdsGame);
}

} // namespace
