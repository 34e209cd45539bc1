/*
 * Finds the folder of the S2 game and puts the result into German words for the user. A non-empty
 * entry in the settings store ends the search, whether or not S2.exe lies there. Otherwise the
 * Wine prefixes are asked in order: each PATH is read through a cache shared by all threads,
 * mapped to a Linux folder and tested for S2.exe. On Windows the prefix functions do nothing, and
 * the machine's registry is asked after the store.
 */
#include "gamefinder/GameFolderLookup.h"

#include "install/FileSystem.h"
#include "store/SettingsAccessor.h"
#include "store/SettingsKeys.h"

#ifdef _WIN32
#include "store/Win32RegistryBackend.h"
#else
#include "gamefinder/WineRegistryReader.h"
#endif

#include <exception>
#include <map>
#include <mutex>

namespace tavrolin::gamefinder {

namespace {

#ifndef _WIN32
// A 32-bit installer writes into the 32-bit view of a 64-bit prefix; a 32-bit prefix has only
// the key itself. The game, a 32-bit program, reads the first where both exist.
const std::vector<std::string> GameKeyPaths = {
    "Software\\Wow6432Node\\BLUE_BYTE\\SETTLERS2",
    "Software\\BLUE_BYTE\\SETTLERS2",
};

// A missing value is kept as well, so a system.reg without the game's entry is not scanned again
// until its stamp changes.
struct CachedRead {
    FileStamp stamp;
    std::optional<std::string> value;
};

// Guards cache and is held only while the map is touched, not while a file is read. Two threads
// may therefore read the same file at once, and the later one overwrites the entry.
std::mutex cacheMutex;
std::map<std::string, CachedRead> cache; // by the path of system.reg
#endif

bool holdsGame(const std::string& folder)
{
    return install::fileExists(install::joinPath(folder, "\\S2.exe"));
}

} // namespace

#ifdef _WIN32

// Wine prefixes are a Linux matter: on Windows there are none to read.
std::optional<std::string> readGamePathOfPrefix(const std::string&)
{
    return std::nullopt;
}

void clearGameFolderCache() {}

#else

std::optional<std::string> readGamePathOfPrefix(const std::string& prefixFolder)
{
    const std::string file = prefixFolder + "/system.reg";
    const auto stamp = stampOf(file);
    // Without a stamp nothing can be compared with the cache, so the prefix counts as one without
    // an entry, even if an older read is still in the map.
    if (!stamp)
        return std::nullopt;
    {
        const std::lock_guard lock(cacheMutex);
        const auto it = cache.find(file);
        if (it != cache.end() && it->second.stamp == *stamp)
            return it->second.value;
    }
    RegistryFileRead read = readWineRegistryFile(file, GameKeyPaths, settings::GameRegistryValue);
    // The stamp kept is the one that came with the read, not the one taken above, since the file
    // may have changed in between. A read without a stamp is not cached, and the next call reads
    // again.
    if (read.stamp) {
        const std::lock_guard lock(cacheMutex);
        cache[file] = {*read.stamp, read.value};
    }
    return read.value;
}

// A read under way in another thread can still put its result into the map after this returns.
void clearGameFolderCache()
{
    const std::lock_guard lock(cacheMutex);
    cache.clear();
}

#endif

GameFolderLookup lookUpGameFolderInWinePrefixes(const SearchPlaces& places)
{
    GameFolderLookup first;
    for (const WinePrefix& prefix : findWinePrefixes(places)) {
        const auto value = readGamePathOfPrefix(prefix.folder);
        if (!value)
            continue;
        // A path that maps to no folder, for example on a drive letter the prefix lacks, is passed
        // over like a missing entry and cannot become the fallback.
        const auto folder = mapWindowsPath(prefix.folder, *value);
        if (!folder)
            continue;
        GameFolderLookup found{GameFolderSource::WinePrefix, *folder, *value, prefix,
                               holdsGame(*folder)};
        if (found.holdsGame)
            return found;
        // Source Nothing marks the fallback as still unset, so a later prefix without S2.exe does
        // not displace an earlier one.
        if (first.source == GameFolderSource::Nothing)
            first = std::move(found);
    }
    return first;
}

GameFolderLookup lookUpGameFolder(RegistryBackend& store, const SearchPlaces& places)
{
    std::string stored;
    {
        SettingsAccessor registry(store);
        registry.openKey(settings::GameRegistryKey, false);
        // An empty string is the sign for "no entry" here, so a PATH stored as empty text also
        // sends the search on to the prefixes.
        stored = registry.readString(settings::GameRegistryValue);
    }
    if (!stored.empty())
        return {GameFolderSource::Store, stored, stored, {}, holdsGame(stored)};
    return lookUpGameFolderInWinePrefixes(places);
}

GameFolderLookup lookUpGameFolder()
{
    const auto store = openDefaultRegistry();
#ifdef _WIN32
    // Empty places give the prefix search no root to start from, so the result is either Store or
    // Nothing.
    GameFolderLookup found = lookUpGameFolder(*store, SearchPlaces{});
    if (found.source != GameFolderSource::Nothing)
        return found;
    std::unique_ptr<RegistryBackend> machine;
    // Only the opening is guarded: if it fails, the answer is "nothing found", but an exception
    // from reading the value below still reaches the caller.
    try {
        machine = openMachineRegistry();
    } catch (const std::exception&) {
        return found;
    }
    std::string entry;
    {
        SettingsAccessor registry(*machine);
        registry.openKey(settings::GameRegistryKey, false);
        entry = registry.readString(settings::GameRegistryValue);
    }
    if (entry.empty())
        return found;
    return {GameFolderSource::Machine, entry, entry, {}, holdsGame(entry)};
#else
    return lookUpGameFolder(*store, SearchPlaces::fromEnvironment());
#endif
}

std::string describeGameFolder(const GameFolderLookup& lookup)
{
    // Only Nothing is settled here. The last else below takes whatever is neither Store nor
    // Machine for a Wine prefix, so a new source needs its own branch there.
    switch (lookup.source) {
    case GameFolderSource::Nothing:
        return "Kein S2-Verzeichnis gefunden: weder in der eigenen Registry noch in einem "
               "Wine-Präfix.";
    case GameFolderSource::Store:
    case GameFolderSource::WinePrefix:
    case GameFolderSource::Machine:
        break;
    }
    std::string text = "S2-Verzeichnis: " + lookup.folder + "\n";
    if (lookup.source == GameFolderSource::Store)
        text += "Herkunft: eigene Registry (mit tavrolin-reg gesetzt)\n";
    else if (lookup.source == GameFolderSource::Machine)
        text += "Herkunft: Registry (HKLM\\SOFTWARE\\BLUE_BYTE\\SETTLERS2)\n";
    else
        text += "Herkunft: Wine-Präfix " + lookup.prefix.folder + " (" + lookup.prefix.launcher +
                ")\nEintrag PATH: " + lookup.rawValue + "\n";
    if (!lookup.holdsGame)
        text += "Achtung: Dort liegt keine S2.exe!\n";
    // Each piece added above ends in a newline and the first is always there, so this removes
    // exactly the last line break.
    text.pop_back();
    return text;
}

std::string describeGameNotFound(const SearchPlaces& places, const std::string& storeFile)
{
    std::string text = "S2 wurde nicht gefunden.\n\n"
                       "Gesucht wurde der Eintrag PATH unter HKLM\\SOFTWARE\\BLUE_BYTE\\SETTLERS2, "
                       "den die Installation des Spiels schreibt:\n"
                       "- in den Einstellungen von Tavrolin (" +
                       withHomeAsTilde(storeFile, places.home) + "),\n";
    const std::vector<SearchedPlace> prefixPlaces = searchedPlaces(places);
    // The list is empty only when neither a home folder nor WINEPREFIX is set; with WINEPREFIX
    // alone it has one line.
    if (prefixPlaces.empty()) {
        text += "- in keinem Wine-Präfix: Es ist kein Home-Ordner gesetzt.\n";
    } else {
        text += "- in den Wine-Präfixen:\n";
        for (const SearchedPlace& place : prefixPlaces)
            text += "    " + place.place + " (" + place.launcher + ")\n";
    }
    text += "\nSo beheben Sie es: Klicken Sie unten im Hauptfenster auf \"S2-Verzeichnis "
            "festlegen...\" und wählen Sie den Ordner des Spiels, der S2.exe und Data enthält. "
            "Oder tragen Sie ihn einmal ein:\n"
            "    tavrolin-reg add \"HKLM\\SOFTWARE\\BLUE_BYTE\\SETTLERS2\" /v PATH /d "
            "/pfad/zum/spiel\n"
            "Liegt das Spiel in einem anderen Wine-Präfix, starten Sie Tavrolin mit "
            "WINEPREFIX=/pfad/zum/präfix.";
    return text;
}

} // namespace tavrolin::gamefinder
