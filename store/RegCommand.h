#pragma once

#include "store/RegistryBackend.h"

#include <iosfwd>
#include <string>
#include <vector>

namespace tavrolin {

// The command line of tavrolin-reg: query, add and delete keys and values of the settings
// store, with the syntax and output of Windows' reg command.
//   query KEY [/v NAME | /ve] [/s]
//   add KEY [/v NAME | /ve] [/t REG_SZ|REG_EXPAND_SZ|REG_DWORD|REG_BINARY] [/d DATA] [/f]
//   delete KEY [/v NAME | /ve | /va] [/f]
// KEY is HKLM\path or HKEY_LOCAL_MACHINE\path on Linux, HKCU\path or HKEY_CURRENT_USER\path
// on Windows, where the store is that part of the real registry. Questions are asked on output
// and answered on input; an answer that never comes counts as No.
class RegCommand {
public:
    // The name the store's root goes by, in keys given and shown and in the help.
    struct Root {
        const char* longName;  // "HKEY_LOCAL_MACHINE"
        const char* shortName; // "HKLM"
        const char* note;      // lines added to the general help; may be empty
    };
    // HKEY_LOCAL_MACHINE on Linux, HKEY_CURRENT_USER on Windows.
    static Root platformRoot();

    RegCommand(RegistryBackend& backend, std::istream& input, std::ostream& output,
               std::ostream& errors, Root root = platformRoot());

    // Runs one command (the arguments after the program's name, UTF-8). Returns the exit code:
    // 0 when done or declined, 1 on bad arguments or a failure.
    int run(const std::vector<std::string>& arguments);

private:
    struct Options;

    int query(const Options& options);
    int add(const Options& options);
    int remove(const Options& options);
    void queryAll(RegistryBackend::KeyHandle key, const std::string& keyName, bool recurse);
    int queryOne(RegistryBackend::KeyHandle key, const std::string& keyName,
                 const std::string& valueName, bool recurse, int& matches);
    void printValue(const RegistryValue& value);
    bool confirm(const std::string& question);
    int invalidSyntax(const std::string& operation, const std::string& detail);
    int fail(const std::string& message);
    int succeed();

    RegistryBackend& m_backend;
    std::istream& m_input;
    std::ostream& m_output;
    std::ostream& m_errors;
    Root m_root;
};

} // namespace tavrolin
