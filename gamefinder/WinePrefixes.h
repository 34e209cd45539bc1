#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrolin::gamefinder {

// Where the user's Wine prefixes are looked for: the home folder and the prefix named by
// WINEPREFIX. Empty texts leave their places out.
struct SearchPlaces {
    std::string home;
    std::string winePrefix;

    // From the environment variables HOME and WINEPREFIX; on Windows, where no prefix is looked
    // for, empty.
    static SearchPlaces fromEnvironment();
};

struct WinePrefix {
    std::string folder;   // as found, without trailing separator
    std::string launcher; // the place it was found in: "WINEPREFIX", "Wine", "Lutris", ...
};

// A place where prefixes are looked for, as the user would write it: the home folder as "~", a
// "*" for every folder at that level ("~/Games/*"), WINEPREFIX by its value.
struct SearchedPlace {
    std::string launcher; // as in WinePrefix
    std::string place;
};

// The places findWinePrefixes asks, in its order; a place whose root is not set is left out.
std::vector<SearchedPlace> searchedPlaces(const SearchPlaces& places);

// The path with a leading home folder written as "~"; other paths as they are.
std::string withHomeAsTilde(const std::string& path, const std::string& home);

// Where a player should start to look for the game: the drive_c of the first prefix that has
// one, else the home folder. Empty when there is no home folder either.
std::string likelyGameSearchStart(const SearchPlaces& places);

// Whether a folder counts as a Wine prefix: it holds system.reg and dosdevices or drive_c.
bool isWinePrefix(const std::string& folder);

// The prefixes in the order they are asked: WINEPREFIX, ~/.wine, then the launchers' places
// (Lutris, Heroic, Bottles and its Flatpak, PlayOnLinux, Steam), each place's prefixes in byte
// order of their names. A folder reached twice is listed once. Unreadable places are skipped.
std::vector<WinePrefix> findWinePrefixes(const SearchPlaces& places);

// The Linux folder of a Windows path in a prefix: the drive letter through the prefix's
// dosdevices link ("c:" -> "../drive_c"; without a dosdevices folder, C: is drive_c), then the
// rest resolved without case as the install does. "." and ".." stay inside the drive. Nothing
// for a relative, drive-relative, UNC or \\?\ path, a letter without link, or a link that leads
// nowhere. The folder itself need not exist.
std::optional<std::string> mapWindowsPath(const std::string& prefix, std::string_view windowsPath);

} // namespace tavrolin::gamefinder
