/*
 * Runs the registry command inside the test process, with string streams for the console, and
 * checks exit codes, output and what the store holds afterwards. Commands go through the fixture's
 * run(), while value() and keyExists() ask the store directly, so a message of success is not
 * taken at its word. The tests mostly work below one key, which TearDown deletes; a test that
 * writes elsewhere has to clean up itself. Questions are answered from the input text, and an
 * empty input stands for a user who gives no answer.
 */
#include "store/RegCommand.h"

#include "store/RegistryKey.h"
#include "support/TempDirTest.h"

#include <gtest/gtest.h>
#include <sstream>

using tavrolin::RegistryKey;
using tavrolin::RegistryValue;
using tavrolin::ValueStatus;
using tavrolin::ValueType;

namespace {

struct Outcome {
    int exitCode;
    std::string output;
    std::string errors;
};

// The store is opened after the base class is set up and closed before it is torn down, so it
// lives wholly within the life of the temporary folder.
class RegCommandTest : public tavrolin::testing::TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        m_store = tavrolin::openDefaultRegistry();
    }
    void TearDown() override
    {
        // Has to come before the reset, because run() uses the store. The outcome is ignored: many
        // tests never make the key, and then the command ends with 1.
        run({"delete", "HKLM\\SOFTWARE\\Tavrolin-Test", "/f"});
        m_store.reset();
        TempDirTest::TearDown();
    }

    // Runs one command line; input is what the user types. The store's root is named
    // HKEY_LOCAL_MACHINE, as on Linux, whatever the platform.
    Outcome run(const std::vector<std::string>& arguments, const std::string& input = "",
                tavrolin::RegCommand::Root root = {"HKEY_LOCAL_MACHINE", "HKLM", ""})
    {
        // With an empty input the first read meets the end of the text, so a question cannot block
        // the test.
        std::istringstream in(input);
        std::ostringstream out;
        std::ostringstream err;
        // The command runs first and its streams are read afterwards. The arguments come without a
        // program name, so the first one is the operation.
        const int code = tavrolin::RegCommand(*m_store, in, out, err, root).run(arguments);
        return {code, out.str(), err.str()};
    }
    // Runs a command that must succeed.
    void ok(const std::vector<std::string>& arguments)
    {
        const Outcome outcome = run(arguments);
        // An ASSERT in a helper returns only from the helper. The test is marked as failed but
        // goes on with its next line.
        ASSERT_EQ(outcome.exitCode, 0) << outcome.errors;
    }

    // Gives nothing both for a missing key and for a missing value. An empty name means the
    // unnamed value, and the path is counted from the store's root, without HKLM.
    std::optional<RegistryValue> value(std::string_view keyPath, std::string_view name)
    {
        const RegistryKey key(*m_store, m_store->openKey(m_store->rootKey(), keyPath));
        RegistryValue found;
        // The key is tested first, so the store is not queried with the handle of a key that could
        // not be opened.
        if (!key || m_store->queryValue(key.handle(), name, found) != ValueStatus::Found)
            return std::nullopt;
        return found;
    }
    bool keyExists(std::string_view keyPath)
    {
        return static_cast<bool>(
            RegistryKey(*m_store, m_store->openKey(m_store->rootKey(), keyPath)));
    }

    // The same key twice: Key as a user types it, KeyPath as the store's own functions take it.
    // The two must be changed together.
    static constexpr const char* Key = "HKLM\\SOFTWARE\\Tavrolin-Test";
    static constexpr const char* KeyPath = "SOFTWARE\\Tavrolin-Test";
    static constexpr const char* NotFound =
        "ERROR: The system was unable to find the specified registry key or value.\n";

private:
    // Private, so the tests, which derive from this class, can reach the store only through the
    // helpers above.
    std::unique_ptr<tavrolin::RegistryBackend> m_store;
};

TEST_F(RegCommandTest, addThenQueryShowsValuesAndSubkeysAsRegDoes)
{
    // The unnamed value first: Wine lists values by name, Windows in the order made.
    ok({"add", "hklm\\software\\blue_byte\\settlers2", "/ve", "/d", "Standard"});
    // The same key as in the line before, now in capitals: keys are found whatever their case.
    const Outcome added =
        run({"add", "HKLM\\SOFTWARE\\BLUE_BYTE\\SETTLERS2", "/v", "PATH", "/d", "/games/s2"});
    EXPECT_EQ(added.exitCode, 0);
    EXPECT_EQ(added.output, "The operation completed successfully.\n");
    // The stored text includes its closing zero byte.
    EXPECT_EQ(value("SOFTWARE\\BLUE_BYTE\\SETTLERS2", "PATH")->data,
              (std::vector<std::uint8_t>{'/', 'g', 'a', 'm', 'e', 's', '/', 's', '2', 0}));

    // Without a value option, add makes just the key. Zusatz is made before Addon, yet the query
    // lists Addon first.
    ok({"add", "HKEY_LOCAL_MACHINE\\SOFTWARE\\BLUE_BYTE\\SETTLERS2\\Zusatz"});
    ok({"add", "HKLM\\SOFTWARE\\BLUE_BYTE\\SETTLERS2\\Addon"});
    const Outcome queried = run({"query", "HKLM\\SOFTWARE\\BLUE_BYTE\\SETTLERS2"});
    EXPECT_EQ(queried.exitCode, 0);
    // The heading has the spelling of the query, not the small letters with which the key was
    // made. Values come first, then a blank line and the full names of the direct subkeys.
    EXPECT_EQ(queried.output, "\n"
                              "HKEY_LOCAL_MACHINE\\SOFTWARE\\BLUE_BYTE\\SETTLERS2\n"
                              "    (Default)    REG_SZ    Standard\n"
                              "    PATH    REG_SZ    /games/s2\n"
                              "\n"
                              "HKEY_LOCAL_MACHINE\\SOFTWARE\\BLUE_BYTE\\SETTLERS2\\Addon\n"
                              "HKEY_LOCAL_MACHINE\\SOFTWARE\\BLUE_BYTE\\SETTLERS2\\Zusatz\n"
                              "\n");
    // This key lies outside the one that TearDown deletes.
    run({"delete", "HKLM\\SOFTWARE\\BLUE_BYTE", "/f"});
}

TEST_F(RegCommandTest, eachTypeIsStoredAndShownAsRegDoes)
{
    struct Case {
        // Options for add. The first must be /ve, or /v followed by the name, because the test
        // takes the value's name from there.
        std::vector<std::string> options;
        ValueType type;
        std::vector<std::uint8_t> data;
        std::string shown; // the value's line in query
    };
    // Strings are stored with a closing zero, so a value without /d holds just that one byte.
    // Numbers are stored with the lowest byte first: 42 becomes 2A 00 00 00 and shows as 0x2a.
    // Binary data may be typed in small hex digits but is shown in capitals.
    const Case cases[] = {
        {{"/v", "Text", "/d", "C:\\Spiele"},
         ValueType::String,
         {'C', ':', '\\', 'S', 'p', 'i', 'e', 'l', 'e', 0},
         "    Text    REG_SZ    C:\\Spiele"},
        {{"/v", "Leer"}, ValueType::String, {0}, "    Leer    REG_SZ    "},
        {{"/v", "Exp", "/t", "reg_expand_sz", "/d", "%TEMP%"},
         ValueType::ExpandString,
         {'%', 'T', 'E', 'M', 'P', '%', 0},
         "    Exp    REG_EXPAND_SZ    %TEMP%"},
        {{"/v", "Zahl", "/t", "REG_DWORD", "/d", "42"},
         ValueType::Dword,
         {42, 0, 0, 0},
         "    Zahl    REG_DWORD    0x2a"},
        {{"/v", "Hex", "/t", "REG_DWORD", "/d", "0xFFFFFFFF"},
         ValueType::Dword,
         {0xff, 0xff, 0xff, 0xff},
         "    Hex    REG_DWORD    0xffffffff"},
        {{"/v", "Bytes", "/t", "REG_BINARY", "/d", "01ff7a"},
         ValueType::Binary,
         {1, 0xff, 0x7a},
         "    Bytes    REG_BINARY    01FF7A"},
        {{"/ve", "/d", "unbenannt"},
         ValueType::String,
         {'u', 'n', 'b', 'e', 'n', 'a', 'n', 'n', 't', 0},
         "    (Default)    REG_SZ    unbenannt"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.shown);
        std::vector<std::string> arguments = {"add", Key};
        arguments.insert(arguments.end(), row.options.begin(), row.options.end());
        arguments.push_back("/f");
        ok(arguments);
        // After /ve there is no name; the next element would be "/d".
        const std::string name = row.options[0] == "/ve" ? "" : row.options[1];
        const auto stored = value(KeyPath, name);
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->type, row.type);
        EXPECT_EQ(stored->data, row.data);

        // Asks for the one value only, since the key also holds the values of the rows before.
        std::vector<std::string> query = {"query", Key};
        if (name.empty())
            query.push_back("/ve");
        else
            query.insert(query.end(), {"/v", name});
        const Outcome shown = run(query);
        EXPECT_EQ(shown.exitCode, 0);
        EXPECT_EQ(shown.output,
                  "\nHKEY_LOCAL_MACHINE\\SOFTWARE\\Tavrolin-Test\n" + row.shown + "\n\n");
    }
}

TEST_F(RegCommandTest, queryOfMissingKeyOrValueFails)
{
    // Makes the key, so that the second query below fails for its value alone.
    ok({"add", Key, "/v", "Da", "/d", "x"});
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"query", "HKLM\\SOFTWARE\\Nirgends"},
          std::vector<std::string>{"query", Key, "/v", "Fehlt"}}) {
        const Outcome outcome = run(arguments);
        EXPECT_EQ(outcome.exitCode, 1);
        EXPECT_EQ(outcome.output, "");
        EXPECT_EQ(outcome.errors, NotFound);
    }
    // The unnamed value always shows.
    const Outcome unnamed = run({"query", Key, "/ve"});
    // Unlike a named value that is missing, an unnamed one that was never set is no error; the
    // line gets a placeholder.
    EXPECT_EQ(unnamed.exitCode, 0);
    EXPECT_EQ(unnamed.output, "\nHKEY_LOCAL_MACHINE\\SOFTWARE\\Tavrolin-Test\n"
                              "    (Default)    REG_SZ    (value not set)\n\n");
}

TEST_F(RegCommandTest, recursiveQueryWalksAllSubkeys)
{
    ok({"add", std::string(Key) + "\\A", "/v", "Path", "/d", "a"});
    ok({"add", std::string(Key) + "\\A\\Tief", "/v", "Path", "/d", "tief"});
    ok({"add", std::string(Key) + "\\B"});
    const Outcome all = run({"query", Key, "/s"});
    // Each key is followed by its own subkeys before its neighbour comes: A, A\Tief, then B. Keys
    // without values are listed too, as the first and the last show.
    EXPECT_EQ(all.output, "\n"
                          "HKEY_LOCAL_MACHINE\\SOFTWARE\\Tavrolin-Test\n"
                          "\n"
                          "HKEY_LOCAL_MACHINE\\SOFTWARE\\Tavrolin-Test\\A\n"
                          "    Path    REG_SZ    a\n"
                          "\n"
                          "HKEY_LOCAL_MACHINE\\SOFTWARE\\Tavrolin-Test\\A\\Tief\n"
                          "    Path    REG_SZ    tief\n"
                          "\n"
                          "HKEY_LOCAL_MACHINE\\SOFTWARE\\Tavrolin-Test\\B\n"
                          "\n");
    // With /v only the keys that hold the value are shown, and a count ends the list. The name
    // typed as "path" finds "Path", which is shown as it was stored.
    const Outcome matches = run({"query", Key, "/v", "path", "/s"});
    EXPECT_EQ(matches.exitCode, 0);
    EXPECT_EQ(matches.output, "\n"
                              "HKEY_LOCAL_MACHINE\\SOFTWARE\\Tavrolin-Test\\A\n"
                              "    Path    REG_SZ    a\n"
                              "\n"
                              "HKEY_LOCAL_MACHINE\\SOFTWARE\\Tavrolin-Test\\A\\Tief\n"
                              "    Path    REG_SZ    tief\n"
                              "\n"
                              "End of search: 2 match(es) found.\n");
}

TEST_F(RegCommandTest, overwritingAValueAsksFirst)
{
    ok({"add", Key, "/v", "Path", "/d", "alt"});
    struct Case {
        const char* input;
        bool overwritten;
    };
    // The answers are none at all, a plain no, an unclear word followed by a no in capitals, and a
    // yes. The unclear word does not overwrite, and neither does the end of the input.
    for (const Case& row : {Case{"", false}, Case{"n\n", false}, Case{"vielleicht\nNO\n", false},
                            Case{"Yes\n", true}}) {
        SCOPED_TRACE(row.input);
        // Puts the old data back, so that a row does not depend on the one before; /f keeps this
        // step from asking.
        ok({"add", Key, "/v", "Path", "/d", "alt", "/f"});
        const Outcome outcome = run({"add", Key, "/v", "PATH", "/d", "neu"}, row.input);
        // A cancelled command still ends with 0, so the exit code alone does not tell whether the
        // value was written.
        EXPECT_EQ(outcome.exitCode, 0);
        // rfind from position 0 tests only the beginning. The question repeats the name as typed,
        // PATH, although the value is called Path.
        EXPECT_EQ(outcome.output.rfind("Value PATH exists, overwrite(Yes/No)? ", 0), 0u);
        const std::string expected = row.overwritten ? "neu" : "alt";
        // Both words have three letters; the fourth byte is the closing zero, which the store
        // keeps.
        EXPECT_EQ(value(KeyPath, "Path")->data,
                  std::vector<std::uint8_t>(expected.c_str(), expected.c_str() + 4));
        EXPECT_NE(outcome.output.find(row.overwritten ? "completed successfully" : "cancelled"),
                  std::string::npos);
    }
    // A new value needs no question.
    EXPECT_EQ(run({"add", Key, "/v", "Neu", "/d", "x"}).output,
              "The operation completed successfully.\n");
}

TEST_F(RegCommandTest, deleteRemovesKeysAndValues)
{
    // A value in a subkey, there to show further down that /va clears only the key it is given.
    ok({"add", std::string(Key) + "\\Sub", "/v", "a", "/d", "1"});
    ok({"add", Key, "/v", "a", "/d", "1"});
    ok({"add", Key, "/v", "b", "/d", "2"});
    ok({"add", Key, "/ve", "/d", "0"});

    Outcome outcome = run({"delete", Key, "/v", "A"}, "y\n");
    EXPECT_EQ(outcome.output, "Delete the registry value A (Yes/No)? "
                              "The operation completed successfully.\n");
    EXPECT_FALSE(value(KeyPath, "a"));

    // The option /f only leaves out the question; a value that is already gone is still an error.
    outcome = run({"delete", Key, "/v", "a", "/f"});
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_EQ(outcome.errors, NotFound);

    // Removes the unnamed value alone, so b must still be there for the /va that follows.
    ok({"delete", Key, "/ve", "/f"});
    EXPECT_FALSE(value(KeyPath, ""));
    EXPECT_TRUE(value(KeyPath, "b"));

    ok({"delete", Key, "/va", "/f"});
    EXPECT_FALSE(value(KeyPath, "b"));
    EXPECT_TRUE(value(std::string(KeyPath) + "\\Sub", "a")); // subkeys stay

    outcome = run({"delete", Key}); // no answer: No
    EXPECT_EQ(outcome.exitCode, 0);
    // After the question comes a line break from the command itself, because no typed line ended
    // it. In the answered case above, the message follows the question directly.
    EXPECT_EQ(outcome.output, "Delete the registry key HKEY_LOCAL_MACHINE\\SOFTWARE\\Tavrolin-Test "
                              "(Yes/No)? \nThe operation was cancelled.\n");
    EXPECT_TRUE(keyExists(KeyPath));

    // Takes the remaining subkey along, but leaves the parent key.
    ok({"delete", Key, "/f"});
    EXPECT_FALSE(keyExists(KeyPath));
    EXPECT_TRUE(keyExists("SOFTWARE"));

    outcome = run({"delete", Key, "/f"});
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_EQ(outcome.errors, NotFound);
}

TEST_F(RegCommandTest, badArgumentsAreRefusedWithoutChangingAnything)
{
    struct Case {
        std::vector<std::string> arguments;
        const char* message; // part of the error output
    };
    const std::string key = Key;
    // The options depend on the operation: /va belongs to delete and /s to query, so add refuses
    // both, and query refuses /f. The number 4294967296 is 0xFFFFFFFF + 1, the first that no
    // longer fits four bytes.
    const Case cases[] = {
        {{}, "ERROR: Invalid syntax."},
        {{"frob", key}, "Unknown operation: frob"},
        {{"add"}, "No key given."},
        {{"add", "/v", "x"}, "No key given."},
        {{"add", "HKCU\\Software\\x"}, "HKEY_LOCAL_MACHINE (HKLM) only"},
        {{"add", "SOFTWARE\\x"}, "ERROR: Invalid key name."},
        {{"add", key, "/v"}, "/v needs a value name."},
        {{"add", key, "/v", "a", "/ve"}, "More than one of /v, /ve and /va."},
        {{"add", key, "/va"}, "Unknown or repeated option: /va"},
        {{"add", key, "/t", "REG_QWORD"}, "Unsupported registry data type [REG_QWORD]"},
        {{"add", key, "/t", "REG_DWORD", "/d", "zwölf"}, "REG_DWORD data must be a number"},
        {{"add", key, "/t", "REG_DWORD", "/d", "4294967296"}, "REG_DWORD data must be a number"},
        {{"add", key, "/t", "REG_DWORD", "/d", "-1"}, "REG_DWORD data must be a number"},
        {{"add", key, "/t", "REG_BINARY", "/d", "0g"}, "REG_BINARY data must be hex digits"},
        {{"add", key, "/d", "a", "/d", "b"}, "Unknown or repeated option: /d"},
        {{"add", key, "extra"}, "Unexpected argument: extra"},
        {{"add", key, "/s"}, "Unknown or repeated option: /s"},
        {{"query", key, "/f"}, "Unknown or repeated option: /f"},
        {{"delete", key, "/v", "a", "/va"}, "More than one of /v, /ve and /va."},
        {{"delete", "HKLM", "/f"}, "HKEY_LOCAL_MACHINE itself cannot be deleted."},
    };
    for (const Case& row : cases) {
        // Joins the arguments into one line that names the row in a failure message.
        std::string line;
        for (const std::string& argument : row.arguments)
            line += argument + " ";
        SCOPED_TRACE(line);
        const Outcome outcome = run(row.arguments);
        EXPECT_EQ(outcome.exitCode, 1);
        EXPECT_NE(outcome.errors.find(row.message), std::string::npos) << outcome.errors;
        EXPECT_EQ(outcome.output, "");
        // The key does not exist when the test starts, so finding it here would mean that add had
        // made it before all arguments were checked.
        EXPECT_FALSE(keyExists(KeyPath));
    }
    // Syntax errors point at the usage.
    EXPECT_NE(run({"add", key, "/x"}).errors.find("Type \"tavrolin-reg add /?\" for usage."),
              std::string::npos);
}

TEST_F(RegCommandTest, helpIsShownOnRequest)
{
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"/?"}, std::vector<std::string>{"add", "/?"},
          std::vector<std::string>{"query", Key, "/?"}}) {
        // The key of the last row does not exist in this test, so a query that really ran would
        // end with 1. Help therefore has to win before the store is asked.
        const Outcome outcome = run(arguments);
        EXPECT_EQ(outcome.exitCode, 0);
        EXPECT_NE(outcome.output.find("tavrolin-reg"), std::string::npos);
        EXPECT_EQ(outcome.errors, "");
    }
}

TEST_F(RegCommandTest, keyThatCannotBeCreatedIsReported)
{
    // A registry key's name may have at most 255 characters, so 256 is one too many. The parent
    // key is missing as well and would have to be made on the way.
    const Outcome outcome = run({"add", std::string(Key) + "\\" + std::string(256, 'x')});
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_NE(outcome.errors.find("could not be created"), std::string::npos);
    EXPECT_FALSE(keyExists(KeyPath)); // nothing of the path was made
}

// The command names the store's root as the platform has it: on Windows the current user's part
// of the registry, HKCU, which its help says; keys of another root are refused.
TEST_F(RegCommandTest, platformRoot_namesTheStoresPlace)
{
    const tavrolin::RegCommand::Root root = tavrolin::RegCommand::platformRoot();
#ifdef _WIN32
    EXPECT_STREQ(root.shortName, "HKCU");
    EXPECT_STREQ(root.longName, "HKEY_CURRENT_USER");
#else
    EXPECT_STREQ(root.shortName, "HKLM");
#endif
    // Keys are typed with the short name, while the output below shows the long one. Both are
    // built from the root, so the same checks hold on each platform.
    const std::string shortKey = std::string(root.shortName) + "\\SOFTWARE\\Tavrolin-Test";
    const std::string longKey = std::string(root.longName) + "\\SOFTWARE\\Tavrolin-Test";
    EXPECT_EQ(run({"add", shortKey, "/v", "Pfad", "/d", "C:\\S2"}, "", root).exitCode, 0);
    const Outcome shown = run({"query", shortKey}, "", root);
    EXPECT_EQ(shown.output, "\n" + longKey + "\n    Pfad    REG_SZ    C:\\S2\n\n");

    const Outcome help = run({"/?"}, "", root);
    EXPECT_NE(help.output.find(std::string(root.shortName) + "\\path or " + root.longName),
              std::string::npos)
        << help.output;
#ifdef _WIN32
    EXPECT_NE(help.output.find("HKCU\\Software\\Varnek\\Campaign"), std::string::npos)
        << help.output;
    // The help must not lead a Windows user to a root that the command then refuses, as the next
    // query shows.
    EXPECT_EQ(help.output.find("HKLM"), std::string::npos) << help.output;
    const Outcome other = run({"query", "HKLM\\SOFTWARE\\Tavrolin-Test"}, "", root);
    EXPECT_EQ(other.exitCode, 1);
    EXPECT_NE(other.errors.find("HKEY_CURRENT_USER (HKCU) only"), std::string::npos);
#endif
    // Deleted under the root it was added with, since the command refuses a key typed with another
    // root's name.
    run({"delete", shortKey, "/f"}, "", root);
}

} // namespace
