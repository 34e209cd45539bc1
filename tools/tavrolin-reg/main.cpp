// tavrolin-reg: the settings store on the command line, in the syntax of Windows' reg command.

#include "catalogue/RegCommand.h"

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char* argv[])
{
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const auto store = tavrolin::openDefaultRegistry();
    return tavrolin::RegCommand(*store, std::cin, std::cout, std::cerr).run(arguments);
}
