// The real registry as the settings store: what holds only on Windows, beyond the behaviours
// that every backend shares.
#ifdef _WIN32

#include "store/Win32RegistryBackend.h"

#include "base/Errors.h"
#include "store/RegistryTree.h"
#include "store/SettingsAccessor.h"

#include <gtest/gtest.h>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <random>
#include <string>
#include <windows.h>

namespace tavrolin {
namespace {

// A backend rooted at a fresh key of its own below HKEY_LOCAL_MACHINE, where the views of 32-bit
// and 64-bit programs differ, which the test removes again; the same key below
// HKEY_CURRENT_USER goes too.
class Win32RegistryBackendTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::random_device random;
        m_rootPath = "SOFTWARE\\Tavrolin-Test\\backend-" + std::to_string(random());
        m_backend = std::make_unique<Win32RegistryBackend>(RegistryHive::LocalMachine, m_rootPath,
                                                           false);
    }

    void TearDown() override
    {
        m_backend.reset();
        Win32RegistryBackend machine(RegistryHive::LocalMachine, "", false);
        deleteKeyTree(machine, machine.rootKey(), m_rootPath);
        Win32RegistryBackend user;
        deleteKeyTree(user, user.rootKey(), m_rootPath);
    }

    static std::wstring widen(const std::string& ascii) { return {ascii.begin(), ascii.end()}; }

    // The text of a string value as the registry holds it, read through the Unicode functions
    // in the given view (the one of 32-bit programs unless told).
    std::wstring readWide(const std::wstring& subPath, const std::wstring& name,
                          REGSAM view = KEY_WOW64_32KEY, HKEY hive = HKEY_LOCAL_MACHINE) const
    {
        HKEY key = nullptr;
        const std::wstring path = widen(m_rootPath) + L"\\" + subPath;
        if (RegOpenKeyExW(hive, path.c_str(), 0, KEY_READ | view, &key) !=
            ERROR_SUCCESS)
            return L"<no key>";
        wchar_t buffer[256] = {};
        DWORD size = sizeof buffer - sizeof(wchar_t);
        DWORD type = REG_NONE;
        const LONG result = RegQueryValueExW(key, name.c_str(), nullptr, &type,
                                             reinterpret_cast<BYTE*>(buffer), &size);
        RegCloseKey(key);
        return result == ERROR_SUCCESS ? std::wstring(buffer) : L"<no value>";
    }

    std::string m_rootPath;
    std::unique_ptr<Win32RegistryBackend> m_backend;
};

TEST_F(Win32RegistryBackendTest, windows1252Texts_reachRegistryAsTheirCharacters)
{
    {
        SettingsAccessor accessor(*m_backend);
        ASSERT_TRUE(accessor.openKey("Größe\\Œuvre", true));
        accessor.writeString("Prüfung", "D:\\Spiele\\Straße € 1½");
    }
    EXPECT_EQ(readWide(L"Gr\u00F6\u00DFe\\\u0152uvre", L"Pr\u00FCfung"),
              L"D:\\Spiele\\Stra\u00DFe \u20AC 1\u00BD");

    // The registry folds the case of the converted names itself; ß has no upper case to meet.
    EXPECT_FALSE(m_backend->openKey(m_backend->rootKey(), "GRÖSSE"));
    SettingsAccessor accessor(*m_backend);
    ASSERT_TRUE(accessor.openKey("GRÖßE\\œUVRE", false));
    EXPECT_EQ(accessor.readString("PRÜFUNG"), "D:\\Spiele\\Straße € 1½");
}

// The game and the earlier releases of this program are 32-bit programs: their keys lie in the
// 32-bit view of 64-bit Windows, which a 64-bit build must use too.
TEST_F(Win32RegistryBackendTest, keysLieInTheViewOf32BitPrograms)
{
    {
        SettingsAccessor accessor(*m_backend);
        ASSERT_TRUE(accessor.openKey("BLUE_BYTE\\SETTLERS2", true));
        accessor.writeString("PATH", "C:\\S2");
    }
    EXPECT_EQ(readWide(L"BLUE_BYTE\\SETTLERS2", L"PATH", KEY_WOW64_32KEY), L"C:\\S2");
    EXPECT_EQ(readWide(L"BLUE_BYTE\\SETTLERS2", L"PATH", KEY_WOW64_64KEY), L"<no key>");

    // A delete by a path from HKEY_LOCAL_MACHINE itself, across SOFTWARE, stays in that view.
    Win32RegistryBackend machine(RegistryHive::LocalMachine, "", false);
    EXPECT_TRUE(machine.deleteKey(machine.rootKey(), m_rootPath + "\\BLUE_BYTE\\SETTLERS2"));
    EXPECT_EQ(readWide(L"BLUE_BYTE\\SETTLERS2", L"PATH"), L"<no key>");
    EXPECT_EQ(readWide(L"BLUE_BYTE", L"PATH"), L"<no value>");
}

TEST_F(Win32RegistryBackendTest, namesOutsideWindows1252_areRefusedNotReplaced)
{
    const auto root = m_backend->rootKey();
    EXPECT_FALSE(m_backend->createKey(root, "Kampagne \u03A3"));
    // The replacement character of a lossy conversion must not have been used instead.
    EXPECT_FALSE(m_backend->openKey(root, "Kampagne ?"));

    RegistryValue value{"Pfad \u03A3", ValueType::String, {'x', 0}};
    EXPECT_FALSE(m_backend->setValue(root, value));
    RegistryValue read;
    EXPECT_EQ(m_backend->queryValue(root, "Pfad ?", read), ValueStatus::Missing);

    SettingsAccessor accessor(*m_backend);
    ASSERT_TRUE(accessor.openKey("Kampagne", true));
    EXPECT_THROW(accessor.writeString("Path", "C:\\\u03A3"), Error);
    EXPECT_EQ(readWide(L"Kampagne", L"Path"), L"<no value>");
}

TEST_F(Win32RegistryBackendTest, valuesKeepTheirTypeAndBytes)
{
    const auto root = m_backend->rootKey();
    const std::vector<RegistryValue> cases = {
        {"Text", ValueType::String, {0xC3, 0x84, 'b', 0}}, // "Äb" in UTF-8
        {"Expand", ValueType::ExpandString, {'%', 'X', '%', 0}},
        {"Number", ValueType::Dword, {0x2A, 0, 0, 0}},
        {"Bytes", ValueType::Binary, {0, 0xFF, 0x80, 0x81}},
        {"", ValueType::String, {'d', 0}},
    };
    for (const auto& value : cases)
        ASSERT_TRUE(m_backend->setValue(root, value)) << value.name;
    for (const auto& value : cases) {
        RegistryValue read;
        ASSERT_EQ(m_backend->queryValue(root, value.name, read), ValueStatus::Found) << value.name;
        EXPECT_EQ(read.type, value.type) << value.name;
        EXPECT_EQ(read.data, value.data) << value.name;
    }
    EXPECT_EQ(m_backend->values(root).size(), cases.size());
}

// The program's own store is the current user's part of the registry, where a standard user may
// write; a test's root (set in the program, or for a program it starts through the environment)
// keeps it below a key of its own. Nothing lands below HKEY_LOCAL_MACHINE.
TEST_F(Win32RegistryBackendTest, defaultStore_liesBelowTheCurrentUser)
{
    const auto writeThroughDefault = [](const char* text) {
        SettingsAccessor accessor;
        ASSERT_TRUE(accessor.openKey("SOFTWARE\\Varnek\\Campaign\\S2-Verzeichnis", true));
        accessor.writeString("S2-Path", text);
    };
    setDefaultRegistryRoot(m_rootPath);
    writeThroughDefault("C:\\S2");
    setDefaultRegistryRoot("");
    EXPECT_EQ(readWide(L"SOFTWARE\\Varnek\\Campaign\\S2-Verzeichnis", L"S2-Path",
                       KEY_WOW64_32KEY, HKEY_CURRENT_USER),
              L"C:\\S2");

    _putenv_s("TAVROLIN_REGISTRY_ROOT", (m_rootPath + "\\Kind").c_str());
    writeThroughDefault("D:\\S2");
    _putenv_s("TAVROLIN_REGISTRY_ROOT", "");
    EXPECT_EQ(readWide(L"Kind\\SOFTWARE\\Varnek\\Campaign\\S2-Verzeichnis", L"S2-Path",
                       KEY_WOW64_32KEY, HKEY_CURRENT_USER),
              L"D:\\S2");
    EXPECT_EQ(readWide(L"SOFTWARE", L"x"), L"<no key>");

    // Without a root, HKEY_CURRENT_USER itself: the program's key is Software\Varnek\Campaign.
    Win32RegistryBackend user;
    const auto software = user.openKey(user.rootKey(), "Software");
    ASSERT_TRUE(software);
    user.closeKey(*software);
}

// The machine's part opens for reading only: a standard user may read the game's entry there,
// and nothing is ever written through it.
TEST_F(Win32RegistryBackendTest, machineRegistry_readsAndNeverWrites)
{
    {
        SettingsAccessor accessor(*m_backend);
        ASSERT_TRUE(accessor.openKey("BLUE_BYTE\\SETTLERS2", true));
        accessor.writeString("PATH", "C:\\S2");
    }
    const auto machine = openMachineRegistry();
    {
        SettingsAccessor accessor(*machine);
        ASSERT_TRUE(accessor.openKey(m_rootPath + "\\BLUE_BYTE\\SETTLERS2", false));
        EXPECT_EQ(accessor.readString("PATH"), "C:\\S2");
    }
    EXPECT_FALSE(machine->createKey(machine->rootKey(), m_rootPath + "\\Neu"));
    const auto key = machine->openKey(machine->rootKey(), m_rootPath + "\\BLUE_BYTE\\SETTLERS2");
    ASSERT_TRUE(key);
    EXPECT_FALSE(machine->setValue(*key, {"PATH", ValueType::String, {'x', 0}}));
    EXPECT_FALSE(machine->deleteValue(*key, "PATH"));
    machine->closeKey(*key);
    EXPECT_EQ(readWide(L"BLUE_BYTE\\SETTLERS2", L"PATH"), L"C:\\S2");
}

} // namespace
} // namespace tavrolin

#endif
