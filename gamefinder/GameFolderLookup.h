#pragma once

#include "gamefinder/WinePrefixes.h"
#include "store/RegistryBackend.h"

#include <optional>
#include <string>

namespace tavrolin::gamefinder {

enum class GameFolderSource {
    Nothing,    // no entry anywhere
    Store,      // our own settings store (set with tavrolin-reg)
    WinePrefix, // the registry of one of the user's Wine prefixes (Linux)
    Machine,    // the machine's registry, where the game's installer wrote it (Windows)
};

// The game folder that an install with the registry box ticked would use now, and where it
// came from.
struct GameFolderLookup {
    GameFolderSource source = GameFolderSource::Nothing;
    // The game folder: the store's text exactly as stored, or the Linux folder a prefix's
    // Windows path maps to. Empty when nothing was found.
    std::string folder;
    // The value "PATH" as found: the same text for the store, the Windows path for a prefix.
    std::string rawValue;
    WinePrefix prefix; // the prefix it came from; empty otherwise
    bool holdsGame = false; // whether folder holds S2.exe (any case)
};

// Reads the game's entry (PATH of HKLM\SOFTWARE\BLUE_BYTE\SETTLERS2) from our store, and where
// the store has none, from the user's Wine prefixes in order: the first prefix whose folder holds
// S2.exe wins, else the first that gave a folder at all. Runs afresh at every call; only what
// was read from each system.reg is kept, by path, size and modification time, so a repeated
// lookup costs a few file tests. Reads only: nothing is written into a prefix or the store.
// Throws Error as SettingsAccessor::readString does when the store's value is not text.
GameFolderLookup lookUpGameFolder(RegistryBackend& store, const SearchPlaces& places);
// The same with the platform's default store and the places of the environment. On Windows,
// where Wine prefixes are no matter, the store first and then the machine's registry in the
// view of 32-bit programs, which the game's installer wrote.
GameFolderLookup lookUpGameFolder();

// Only the Wine prefixes, as lookUpGameFolder asks them; source is Nothing or WinePrefix.
GameFolderLookup lookUpGameFolderInWinePrefixes(const SearchPlaces& places);

// The game's PATH in one prefix's system.reg (32-bit view first), through the cache.
std::optional<std::string> readGamePathOfPrefix(const std::string& prefixFolder);

// Forgets everything read so far, so that the next lookup reads every file anew.
void clearGameFolderCache();

// The lookup for the user, in German, one fact a line: the folder, where it came from, the raw
// entry and a warning when S2.exe is missing there; or that nothing was found.
std::string describeGameFolder(const GameFolderLookup& lookup);

// For a lookup that found no entry at all, in German: the places that were asked (our store's
// file, then every place of the Wine prefixes) and the two ways to fix it, the directory chooser
// and tavrolin-reg.
std::string describeGameNotFound(const SearchPlaces& places, const std::string& storeFile);

} // namespace tavrolin::gamefinder
