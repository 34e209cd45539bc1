// On Windows the game's folder comes from the game's own entry in the machine's registry (32-bit
// view), unless Tavrolin's own store names one; Wine prefixes play no part there.
#ifdef _WIN32

#include "gamefinder/GameFolderLookup.h"
#include "store/RegistryTree.h"
#include "store/SettingsAccessor.h"
#include "store/SettingsKeys.h"
#include "store/Win32RegistryBackend.h"
#include "support/TempDirTest.h"

#include <fstream>
#include <gtest/gtest.h>

namespace gamefinder = tavrolin::gamefinder;
namespace settings = tavrolin::settings;

namespace {

class MachineRegistryGameFolderTest : public tavrolin::testing::TempDirTest {
protected:
    void TearDown() override
    {
        // Wine lets the test write the machine's key; nothing else in the test prefix has it.
        tavrolin::Win32RegistryBackend machine(tavrolin::RegistryHive::LocalMachine, "", false);
        tavrolin::deleteKeyTree(machine, machine.rootKey(), "SOFTWARE\\BLUE_BYTE");
        TempDirTest::TearDown();
    }

    static void writePath(tavrolin::RegistryBackend& store, const std::string& folder)
    {
        tavrolin::SettingsAccessor registry(store);
        ASSERT_TRUE(registry.openKey(settings::GameRegistryKey, true));
        registry.writeString(settings::GameRegistryValue, folder);
    }

    std::string gameFolder(const std::string& name)
    {
        std::filesystem::create_directories(dir() / name);
        std::ofstream(dir() / name / "S2.EXE") << "MZ";
        return path(name);
    }
};

TEST_F(MachineRegistryGameFolderTest, machineEntry_isTheGameUnlessOurStoreNamesOne)
{
    EXPECT_EQ(gamefinder::lookUpGameFolder().source, gamefinder::GameFolderSource::Nothing);

    const std::string installed = gameFolder("Siedler");
    tavrolin::Win32RegistryBackend machine(tavrolin::RegistryHive::LocalMachine, "", false);
    writePath(machine, installed);
    gamefinder::GameFolderLookup found = gamefinder::lookUpGameFolder();
    EXPECT_EQ(found.source, gamefinder::GameFolderSource::Machine);
    EXPECT_EQ(found.folder, installed);
    EXPECT_TRUE(found.holdsGame);
    EXPECT_NE(gamefinder::describeGameFolder(found).find("Herkunft: Registry (HKLM"),
              std::string::npos);

    const std::string own = gameFolder("Eigen");
    writePath(*tavrolin::openDefaultRegistry(), own);
    found = gamefinder::lookUpGameFolder();
    EXPECT_EQ(found.source, gamefinder::GameFolderSource::Store);
    EXPECT_EQ(found.folder, own);
}

} // namespace

#endif
