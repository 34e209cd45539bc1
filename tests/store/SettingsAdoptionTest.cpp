// The program's settings taken over from an earlier store at the first start: on Windows from
// HKEY_LOCAL_MACHINE (32-bit view), where earlier releases kept them, into HKEY_CURRENT_USER.

#include "store/RegistryKey.h"
#include "store/RegistryTree.h"
#include "store/SettingsAccessor.h"
#include "store/SettingsAdoption.h"
#include "store/SettingsKeys.h"
#include "support/TempDirTest.h"

#ifdef _WIN32
#include "store/Win32RegistryBackend.h"
#else
#include "store/SqliteRegistryBackend.h"
#endif

#include <gtest/gtest.h>

namespace settings = tavrolin::settings;
using tavrolin::RegistryBackend;
using tavrolin::RegistryKey;
using tavrolin::RegistryValue;
using tavrolin::SettingsAccessor;
using tavrolin::ValueType;

namespace {

class SettingsAdoptionTest : public tavrolin::testing::TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
#ifdef _WIN32
        // Wine lets every program write below HKEY_LOCAL_MACHINE, so the earlier store can be a
        // key of the test's own there.
        m_earlierRoot = "SOFTWARE\\Tavrolin-Test\\" + dir().filename().string();
        m_earlier = std::make_unique<tavrolin::Win32RegistryBackend>(
            tavrolin::RegistryHive::LocalMachine, m_earlierRoot, false);
#else
        m_earlier = std::make_unique<tavrolin::SqliteRegistryBackend>(dir() / "earlier.sqlite3");
#endif
        m_current = tavrolin::openDefaultRegistry();
    }

    void TearDown() override
    {
        m_current.reset();
        m_earlier.reset();
#ifdef _WIN32
        tavrolin::Win32RegistryBackend machine(tavrolin::RegistryHive::LocalMachine, "", false);
        tavrolin::deleteKeyTree(machine, machine.rootKey(), m_earlierRoot);
#endif
        TempDirTest::TearDown();
    }

    static void write(RegistryBackend& store, const std::string& key, const std::string& name,
                      const std::string& text)
    {
        SettingsAccessor registry(store);
        ASSERT_TRUE(registry.openKey(key, true));
        registry.writeString(name, text);
    }

    static std::string read(RegistryBackend& store, const std::string& key,
                            const std::string& name)
    {
        SettingsAccessor registry(store);
        registry.openKey(key, false);
        return registry.readString(name);
    }

    std::unique_ptr<RegistryBackend> m_earlier;
    std::unique_ptr<RegistryBackend> m_current;
    std::string m_earlierRoot;
};

// Every value below the program's key, with its type, and every subkey come over; keys of other
// programs stay where they are.
TEST_F(SettingsAdoptionTest, firstStart_copiesTheWholeKeyWithTypes)
{
    write(*m_earlier, settings::CatalogueDirectoryKey, settings::CatalogueDirectoryValue,
          "C:\\Kampagnen");
    write(*m_earlier, std::string(settings::NodeKeysRoot) + "\\W\xC3\xBCste03",
          settings::NodePathValue, "C:\\Kampagnen\\W\xC3\xBCste");
    write(*m_earlier, settings::GameRegistryKey, settings::GameRegistryValue, "C:\\S2");
    {
        const RegistryKey key(*m_earlier,
                              m_earlier->createKey(m_earlier->rootKey(), settings::WindowKey));
        ASSERT_TRUE(key);
        ASSERT_TRUE(m_earlier->setValue(key.handle(), {"Zahl", ValueType::Dword, {42, 0, 0, 0}}));
    }

    EXPECT_TRUE(tavrolin::adoptEarlierSettings(*m_earlier, *m_current));

    EXPECT_EQ(read(*m_current, settings::CatalogueDirectoryKey, settings::CatalogueDirectoryValue),
              "C:\\Kampagnen");
    EXPECT_EQ(read(*m_current, std::string(settings::NodeKeysRoot) + "\\w\xC3\xBCSTE03",
                   settings::NodePathValue),
              "C:\\Kampagnen\\W\xC3\xBCste");
    const RegistryKey window(*m_current,
                             m_current->openKey(m_current->rootKey(), settings::WindowKey));
    ASSERT_TRUE(window);
    RegistryValue number;
    ASSERT_EQ(m_current->queryValue(window.handle(), "Zahl", number),
              tavrolin::ValueStatus::Found);
    EXPECT_EQ(number.type, ValueType::Dword);
    EXPECT_EQ(number.data, (std::vector<std::uint8_t>{42, 0, 0, 0}));
    EXPECT_FALSE(SettingsAccessor(*m_current).keyExists(settings::GameRegistryKey));
}

// Once the current store has the key, even empty, nothing is copied again; with nothing earlier,
// nothing is made.
TEST_F(SettingsAdoptionTest, copiesOnlyIntoAStoreWithoutTheKey)
{
    EXPECT_FALSE(tavrolin::adoptEarlierSettings(*m_earlier, *m_current));
    EXPECT_FALSE(SettingsAccessor(*m_current).keyExists(settings::ProgramKey));

    write(*m_earlier, settings::CatalogueDirectoryKey, settings::CatalogueDirectoryValue, "alt");
    ASSERT_TRUE(tavrolin::adoptEarlierSettings(*m_earlier, *m_current));
    write(*m_current, settings::CatalogueDirectoryKey, settings::CatalogueDirectoryValue, "neu");
    write(*m_earlier, settings::GameFolderKey, settings::GameFolderValue, "C:\\S2");

    EXPECT_FALSE(tavrolin::adoptEarlierSettings(*m_earlier, *m_current));
    EXPECT_EQ(read(*m_current, settings::CatalogueDirectoryKey, settings::CatalogueDirectoryValue),
              "neu");
    EXPECT_FALSE(SettingsAccessor(*m_current).keyExists(settings::GameFolderKey));
}

#ifdef _WIN32
// The real thing: the key below HKEY_LOCAL_MACHINE in the 32-bit view, where the 32-bit
// releases wrote it (Wow6432Node), reaches the current user's store at the first start.
TEST_F(SettingsAdoptionTest, machineSettings_reachTheUserAtTheFirstStart)
{
    const std::string machineKey = std::string(settings::ProgramKey) + "\\Tavrolin-Test";
    tavrolin::Win32RegistryBackend machine(tavrolin::RegistryHive::LocalMachine, "", false);
    const bool hadProgramKey = SettingsAccessor(machine).keyExists(settings::ProgramKey);
    write(machine, machineKey, "Probe", dir().filename().string());

    tavrolin::adoptMachineSettings();
    tavrolin::adoptMachineSettings();

    EXPECT_EQ(read(*m_current, machineKey, "Probe"), dir().filename().string());
    tavrolin::deleteKeyTree(machine, machine.rootKey(),
                            hadProgramKey ? machineKey : std::string(settings::ProgramKey));
}
#endif

} // namespace
