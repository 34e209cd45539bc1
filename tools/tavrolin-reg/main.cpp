// tavrolin-reg: the settings store on the command line, in the syntax of Windows' reg command.
// On Linux also "tavrolin-reg gamefolder": the game folder an install would use now, and where
// it came from (our store or a Wine prefix).

#include "base/Errors.h"
#include "store/RegCommand.h"
#ifdef TAVROLIN_HAS_GAMEFINDER
#include "gamefinder/GameFolderLookup.h"
#endif

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char* argv[])
{
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const auto store = tavrolin::openDefaultRegistry();
#ifdef TAVROLIN_HAS_GAMEFINDER
    if (arguments.size() == 1 && arguments[0] == "gamefolder") {
        namespace gamefinder = tavrolin::gamefinder;
        try {
            const auto found =
                gamefinder::lookUpGameFolder(*store, gamefinder::SearchPlaces::fromEnvironment());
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
