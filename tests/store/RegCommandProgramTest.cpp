// tavrolin-reg.exe as a Windows user runs it: a command line in UTF-16, whose keys and data hold
// letters of every language, and output that a program reading it through a pipe gets in UTF-8.
#ifdef _WIN32

#include "base/WideText.h"
#include "store/RegistryKey.h"
#include "store/RegistryTree.h"
#include "store/SettingsAccessor.h"
#include "store/Win32RegistryBackend.h"

#include <gtest/gtest.h>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <random>
#include <string>
#include <thread>
#include <windows.h>

namespace tavrolin {
namespace {

// What one run of the program left behind, with output and errors kept apart.
struct ProgramRun {
    // Stays 255 if the pipes or the process could not be made, so a check for 0 or 1 fails then.
    DWORD exitCode = 255;
    std::string output;
    std::string errors;
};

// Everything a pipe carries until its last writer closes it.
std::string readAll(HANDLE pipe)
{
    std::string text;
    char buffer[4096];
    DWORD count = 0;
    // ReadFile returns as soon as some bytes are there, so a text can arrive in several pieces.
    // Once the last write handle is closed and the pipe is drained, the call fails, and that is
    // the normal end of the loop.
    while (ReadFile(pipe, buffer, sizeof buffer, &count, nullptr) && count > 0)
        text.append(buffer, count);
    return text;
}

// Each test works below a registry key of its own. The program started by run() inherits the
// environment variable that names this key, so the test's m_store and the program see the same
// settings.
class RegCommandProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::random_device random;
        // The random number keeps runs at the same time, or leftovers of a broken run, from
        // meeting in one key.
        m_rootPath = "Software\\Tavrolin-Test\\reg-" + std::to_string(random());
        m_store = std::make_unique<Win32RegistryBackend>(m_rootPath);
        // The program's store lies below the same key.
        SetEnvironmentVariableW(L"TAVROLIN_REGISTRY_ROOT", wideFromUtf8(m_rootPath)->c_str());
    }

    void TearDown() override
    {
        SetEnvironmentVariableW(L"TAVROLIN_REGISTRY_ROOT", nullptr);
        m_store.reset();
        // A backend without a root path reaches the test's root key from outside and can delete it
        // with all that lies below. The store that works inside this key is closed first.
        Win32RegistryBackend user;
        deleteKeyTree(user, user.rootKey(), m_rootPath);
    }

    // Starts the program with the arguments, given as Windows hands a command line over, with
    // its output and errors read through pipes.
    static ProgramRun run(const std::wstring& arguments)
    {
        ProgramRun result;
        SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
        HANDLE outputRead = nullptr, outputWrite = nullptr, errorsRead = nullptr,
               errorsWrite = nullptr;
        if (!CreatePipe(&outputRead, &outputWrite, &inherit, 0) ||
            !CreatePipe(&errorsRead, &errorsWrite, &inherit, 0))
            return result;
        // Handles made with these attributes are inheritable. The read ends are taken out again,
        // so the child gets only the write ends.
        SetHandleInformation(outputRead, HANDLE_FLAG_INHERIT, 0);
        SetHandleInformation(errorsRead, HANDLE_FLAG_INHERIT, 0);
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = INVALID_HANDLE_VALUE;
        startup.hStdOutput = outputWrite;
        startup.hStdError = errorsWrite;
        const std::wstring program = *wideFromUtf8(TAVROLIN_REG_PROGRAM);
        // The program's path is quoted because it may hold blanks; the arguments follow unchanged,
        // with the quotes the test wrote. CreateProcessW may write into this buffer, so it must
        // not be a constant.
        std::wstring commandLine = L"\"" + program + L"\" " + arguments;
        PROCESS_INFORMATION process{};
        const BOOL started =
            CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                           CREATE_NO_WINDOW, nullptr, nullptr, &startup, &process);
        // The child has its own copies by now. If these stayed open, the pipes would never come to
        // their end and readAll would wait forever.
        CloseHandle(outputWrite);
        CloseHandle(errorsWrite);
        if (started) {
            // Both pipes are drained at once. Read one after the other, the child could block on a
            // full error pipe while this side still waits for the end of its output.
            std::thread errorsReader([&] { result.errors = readAll(errorsRead); });
            result.output = readAll(outputRead);
            errorsReader.join();
            // The exit code is final only after the process has ended; asked earlier, Windows may
            // answer STILL_ACTIVE.
            WaitForSingleObject(process.hProcess, INFINITE);
            GetExitCodeProcess(process.hProcess, &result.exitCode);
            CloseHandle(process.hThread);
            CloseHandle(process.hProcess);
        }
        CloseHandle(outputRead);
        CloseHandle(errorsRead);
        return result;
    }

    // Looks into the store directly, not through the program, so a wrong conversion in the program
    // cannot cancel itself out. "<no key>" tells a missing key from an empty value.
    std::string folderOf(const std::string& keyPath)
    {
        SettingsAccessor accessor(*m_store);
        return accessor.openKey(keyPath, false) ? accessor.readString("Path") : "<no key>";
    }

    std::string m_rootPath;
    std::unique_ptr<Win32RegistryBackend> m_store;
};

TEST_F(RegCommandProgramTest, keysAndDataWithUmlauts_areAddedAndQueried)
{
    const struct {
        const wchar_t* arguments;
        std::string key;
        std::string folder;
    } adds[] = {
        {L"add \"HKCU\\Tavrolin-Test\\Nordm\u00E4rker10\" /v Path /d \"C:\\Spiele\\Nordm\u00E4rker\"",
         "Tavrolin-Test\\Nordmärker10", "C:\\Spiele\\Nordmärker"},
        // Letters that the system's code page lacks.
        {L"add \"HKCU\\Tavrolin-Test\\\u017B\u00F3\u0142w \u0141\u00F3d\u017A11\" /v Path /d "
         L"\"C:\\Kampagnen\\\u017B\u00F3\u0142w \u0141\u00F3d\u017A\" /f",
         "Tavrolin-Test\\Żółw Łódź11", "C:\\Kampagnen\\Żółw Łódź"},
    };
    for (const auto& add : adds) {
        SCOPED_TRACE(add.key);
        const ProgramRun ran = run(add.arguments);
        EXPECT_EQ(ran.exitCode, 0u) << ran.output << ran.errors;
        EXPECT_EQ(ran.output, "The operation completed successfully.\r\n");
        EXPECT_EQ(folderOf(add.key), add.folder);
    }

    {
        // The block ends the accessor's life before the program is started to read what it wrote.
        SettingsAccessor accessor(*m_store);
        ASSERT_TRUE(accessor.openKey("Tavrolin-Test\\Grüne Täler12", true));
        accessor.writeString("Path", "C:\\Spiele\\Grüne Täler");
    }
    const ProgramRun query = run(L"query \"HKCU\\Tavrolin-Test\\Gr\u00FCne T\u00E4ler12\"");
    EXPECT_EQ(query.exitCode, 0u) << query.errors;
    // Read through a pipe, the output is UTF-8, with lines as a Windows command ends them.
    EXPECT_EQ(query.output, "\r\nHKEY_CURRENT_USER\\Tavrolin-Test\\Grüne Täler12\r\n"
                            "    Path    REG_SZ    C:\\Spiele\\Grüne Täler\r\n\r\n");
    EXPECT_EQ(query.errors, "");

    // Differs from the existing key only in its last digit, so a match on part of the name would
    // show.
    const ProgramRun missing = run(L"query \"HKCU\\Tavrolin-Test\\Gr\u00FCne T\u00E4ler13\"");
    EXPECT_EQ(missing.exitCode, 1u);
    EXPECT_EQ(missing.errors,
              "ERROR: The system was unable to find the specified registry key or value.\r\n");
}

} // namespace
} // namespace tavrolin

#endif
