// tavrolin-reg: the settings store on the command line, in the syntax of Windows' reg command.
// Also "tavrolin-reg gamefolder": the game folder an install would use now, and where it came
// from (our store, a Wine prefix on Linux, the machine's registry on Windows).

#include "base/Errors.h"
#include "store/RegCommand.h"
#include "store/SettingsAdoption.h"
#ifdef TAVROLIN_HAS_GAMEFINDER
#include "gamefinder/GameFolderLookup.h"
#endif

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char* argv[])
{
    const std::vector<std::string> arguments(argv + 1, argv + argc);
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
