#pragma once

#include <string>

class TForm1;

// The game folder that an install would use now, as the details panel is set: the game's own
// registry entry while "Verwendet S2-Verzeichnisangabe aus der &Registry" is ticked, else the
// field "&Andere:". Empty when none is given. Throws tavrolin::Error when the registry value is
// not text or cannot be read.
std::string gameFolderForInstall(const TForm1& form);
