// tavrolin-reg: the settings store on the command line, in the syntax of Windows' reg command.
// Also "tavrolin-reg gamefolder": the game folder an install would use now, and where it came
// from (our store, a Wine prefix on Linux, the machine's registry on Windows).

#include "base/Errors.h"
#include "store/RegCommand.h"
#include "store/SettingsAdoption.h"
#ifdef TAVROLIN_HAS_GAMEFINDER
#include "gamefinder/GameFolderLookup.h"
#endif
#ifdef _WIN32
#include "ConsoleOutput.h"
#include "base/WideText.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#endif

#include <iostream>
#include <string>
#include <vector>

namespace {

int run(const std::vector<std::string>& arguments)
{
    // Settings an earlier release kept for the whole machine come over first, as at the
    // program's first start, so that a key added here does not keep them out.
    tavrolin::adoptMachineSettings();
    const auto store = tavrolin::openDefaultRegistry();
#ifdef TAVROLIN_HAS_GAMEFINDER
    if (arguments.size() == 1 && arguments[0] == "gamefolder") {
        namespace gamefinder = tavrolin::gamefinder;
        try {
#ifdef _WIN32
            const auto found = gamefinder::lookUpGameFolder();
#else
            const auto found =
                gamefinder::lookUpGameFolder(*store, gamefinder::SearchPlaces::fromEnvironment());
#endif
            std::cout << gamefinder::describeGameFolder(found) << '\n';
            return found.source == gamefinder::GameFolderSource::Nothing ? 1 : 0;
        } catch (const tavrolin::Error& error) {
            std::cerr << error.what() << '\n';
            return 1;
        }
    }
#endif
    return tavrolin::RegCommand(*store, std::cin, std::cout, std::cerr).run(arguments);
}

#ifdef _WIN32
// Hands std::cout or std::cerr to a console output for as long as it lives.
class ConsoleStream {
public:
    ConsoleStream(std::ostream& stream, unsigned long standardHandle)
        : m_stream(stream), m_output(standardHandle), m_previous(stream.rdbuf(&m_output))
    {
    }
    ~ConsoleStream()
    {
        m_stream.flush();
        m_stream.rdbuf(m_previous);
    }
    ConsoleStream(const ConsoleStream&) = delete;
    ConsoleStream& operator=(const ConsoleStream&) = delete;

private:
    std::ostream& m_stream;
    tavrolin::ConsoleOutput m_output;
    std::streambuf* m_previous;
};
#endif

} // namespace

#ifdef _WIN32
// The command line as Windows holds it, in UTF-16: the 8-bit one of main() would carry a key such
// as "Nordmärker10" in the system's code page, or with '?' for letters that it lacks.
int wmain(int argc, wchar_t* argv[])
{
    std::vector<std::string> arguments;
    for (int index = 1; index < argc; ++index)
        arguments.push_back(tavrolin::utf8FromWide(argv[index]));
    const ConsoleStream output(std::cout, STD_OUTPUT_HANDLE);
    const ConsoleStream errors(std::cerr, STD_ERROR_HANDLE);
    return run(arguments);
}
#else
int main(int argc, char* argv[])
{
    return run(std::vector<std::string>(argv + 1, argv + argc));
}
#endif
