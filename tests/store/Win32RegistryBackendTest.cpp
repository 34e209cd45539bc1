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
#include <algorithm>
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

// Every letter reaches the registry as itself, whatever the system's code page: a folder in
// Polish, a profile folder in Greek, a name in Japanese. Key and value names alike.
TEST_F(Win32RegistryBackendTest, textsBeyondWindows1252_keepTheirLetters)
{
    {
        SettingsAccessor accessor(*m_backend);
        ASSERT_TRUE(accessor.openKey("Kampagnen\\Żółw Łódź", true));
        accessor.writeString("Path", "C:\\Kampagnen\\Żółw Łódź");
        accessor.writeString("Pfad Σοφία", "C:\\Users\\Σοφία\\日本");
    }
    EXPECT_EQ(readWide(L"Kampagnen\\\u017B\u00F3\u0142w \u0141\u00F3d\u017A", L"Path"),
              L"C:\\Kampagnen\\\u017B\u00F3\u0142w \u0141\u00F3d\u017A");
    EXPECT_EQ(readWide(L"Kampagnen\\\u017B\u00F3\u0142w \u0141\u00F3d\u017A",
                       L"Pfad \u03A3\u03BF\u03C6\u03AF\u03B1"),
              L"C:\\Users\\\u03A3\u03BF\u03C6\u03AF\u03B1\\\u65E5\u672C");

    // Read back under another case, enumerated with the names as made.
    SettingsAccessor accessor(*m_backend);
    ASSERT_TRUE(accessor.openKey("KAMPAGNEN\\ŻÓŁW ŁÓDŹ", false));
    EXPECT_EQ(accessor.readString("PATH"), "C:\\Kampagnen\\Żółw Łódź");
    EXPECT_EQ(accessor.readString("pfad σοφία"), "C:\\Users\\Σοφία\\日本");
    const auto parent = m_backend->openKey(m_backend->rootKey(), "Kampagnen");
    ASSERT_TRUE(parent);
    EXPECT_EQ(m_backend->subkeyNames(*parent), std::vector<std::string>{"Żółw Łódź"});
    const auto key = m_backend->openKey(*parent, "Żółw Łódź");
    ASSERT_TRUE(key);
    std::vector<std::string> names;
    for (const RegistryValue& value : m_backend->values(*key))
        names.push_back(value.name);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Path", "Pfad Σοφία"}));
    m_backend->closeKey(*key);
    m_backend->closeKey(*parent);
}

// Bytes that are no UTF-8 name nothing: a replacement character in their place would reach
// another key or value.
TEST_F(Win32RegistryBackendTest, bytesThatAreNoUtf8_areRefusedNotReplaced)
{
    const auto root = m_backend->rootKey();
    EXPECT_FALSE(m_backend->createKey(root, "Kampagne \xFF"));
    EXPECT_FALSE(m_backend->openKey(root, "Kampagne \uFFFD"));
    EXPECT_FALSE(m_backend->openKey(root, "Kampagne ?"));

    RegistryValue value{"Pfad \xFF", ValueType::String, {'x', 0}};
    EXPECT_FALSE(m_backend->setValue(root, value));
    RegistryValue read;
    EXPECT_EQ(m_backend->queryValue(root, "Pfad \uFFFD", read), ValueStatus::Missing);

    SettingsAccessor accessor(*m_backend);
    ASSERT_TRUE(accessor.openKey("Kampagne", true));
    EXPECT_THROW(accessor.writeString("Path", "C:\\\xC3("), Error);
    EXPECT_EQ(readWide(L"Kampagne", L"Path"), L"<no value>");
}

// What an earlier release stored through the ANSI functions, in the code page of its Windows,
// reads as the same letters.
TEST_F(Win32RegistryBackendTest, entriesOfEarlierReleases_readAsBefore)
{
    const std::wstring keyName = L"Gr\u00FCne T\u00E4ler12";
    const std::wstring folder = L"C:\\Spiele\\Gr\u00FCne T\u00E4ler";
    const auto ansi = [](const std::wstring& text) {
        BOOL lossy = FALSE;
        std::string bytes(text.size() * 4, '\0');
        const int length = WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, bytes.data(),
                                               static_cast<int>(bytes.size()), nullptr, &lossy);
        bytes.resize(length > 0 ? static_cast<size_t>(length) : 0);
        return lossy ? std::string() : bytes; // with its terminating zero
    };
    const std::string ansiKey = ansi(widen(m_rootPath) + L"\\" + keyName);
    const std::string ansiFolder = ansi(folder);
    if (ansiKey.empty() || ansiFolder.empty())
        GTEST_SKIP() << "the ANSI code page has no umlauts";
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, ansiKey.c_str(), 0, nullptr, 0,
                              KEY_ALL_ACCESS | KEY_WOW64_32KEY, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExA(key, "Path", 0, REG_SZ,
                             reinterpret_cast<const BYTE*>(ansiFolder.data()),
                             static_cast<DWORD>(ansiFolder.size())),
              ERROR_SUCCESS);
    RegCloseKey(key);

    SettingsAccessor accessor(*m_backend);
    ASSERT_TRUE(accessor.openKey("Grüne Täler12", false));
    EXPECT_EQ(accessor.readString("Path"), "C:\\Spiele\\Grüne Täler");
    EXPECT_EQ(m_backend->subkeyNames(m_backend->rootKey()),
              std::vector<std::string>{"Grüne Täler12"});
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
