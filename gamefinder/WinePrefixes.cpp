/*
 * Finds the Wine prefixes of the user and translates Windows paths into folders below them. One
 * table of places drives both the search and the list shown to the user, so a new row takes effect
 * in both. For the search, each row's pattern is expanded into candidate folders, which are then
 * tested for being a prefix and freed of duplicates. Path mapping follows the prefix's own drive
 * links. Nothing is kept between calls, and folders that are missing or unreadable simply yield no
 * result.
 */
#include "gamefinder/WinePrefixes.h"

#include "install/FileSystem.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <system_error>
#include <utility>

#include <sys/stat.h>

namespace tavrolin::gamefinder {

namespace {

namespace fs = std::filesystem;

// Tells which field of SearchPlaces a pattern starts from; rows whose field is empty are skipped.
enum class Root { WinePrefixVariable, Home };

// Every place where a prefix may be, in the order they are asked. A "*" component stands for
// every folder at that level.
struct PrefixPlace {
    const char* launcher;
    Root root;
    const char* pattern; // relative to the root, "/"-separated
};

// The order also decides the launcher's name: if WINEPREFIX points to ~/.wine, that prefix is
// reported once, as "WINEPREFIX" and not as "Wine".
constexpr PrefixPlace PrefixPlaces[] = {
    {"WINEPREFIX", Root::WinePrefixVariable, ""},
    {"Wine", Root::Home, ".wine"},
    {"Lutris", Root::Home, "Games/*"},
    {"Heroic", Root::Home, "Games/Heroic/Prefixes/default/*"},
    {"Bottles", Root::Home, ".local/share/bottles/bottles/*"},
    {"Bottles (Flatpak)", Root::Home, ".var/app/com.usebottles.bottles/data/bottles/bottles/*"},
    {"PlayOnLinux", Root::Home, ".PlayOnLinux/wineprefix/*"},
    {"Steam", Root::Home, ".steam/steam/steamapps/compatdata/*/pfx"},
};

// Follows links, so a link that leads nowhere counts as not existing.
bool exists(const std::string& path)
{
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0;
}

bool isFolder(const std::string& path)
{
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// "/home/u//" becomes "/home/u", while "/" stays as it is, because at least one character is kept.
std::string withoutTrailingSeparators(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

std::vector<std::string> splitPattern(std::string_view pattern)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start < pattern.size()) {
        const std::size_t end = std::min(pattern.find('/', start), pattern.size());
        if (end > start)
            parts.emplace_back(pattern.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// The folders that match the pattern's parts from index on, below folder, in byte order.
void expand(const std::string& folder, const std::vector<std::string>& parts, std::size_t index,
            std::vector<std::string>& found)
{
    if (index == parts.size()) {
        found.push_back(folder);
        return;
    }
    if (parts[index] != "*") {
        const std::string next = folder + "/" + parts[index];
        // The last part is not tested here, since findWinePrefixes checks every candidate; a
        // missing folder in the middle ends the branch early.
        if (index + 1 == parts.size() || isFolder(next))
            expand(next, parts, index + 1, found);
        return;
    }
    // A directory is listed in no defined order, so the names are sorted to give the same prefix
    // order on every run. Plain files get in too and are dropped by the later folder tests.
    std::vector<std::string> names;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end());
    for (const std::string& name : names)
        expand(folder + "/" + name, parts, index + 1, found);
}

std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

} // namespace

SearchPlaces SearchPlaces::fromEnvironment()
{
#ifdef _WIN32
    // Wine prefixes are a Linux matter: on Windows none is looked for.
    return {};
#else
    return {environment("HOME"), environment("WINEPREFIX")};
#endif
}

// Either folder is enough, because mapWindowsPath can do with drive_c alone when dosdevices is
// missing.
bool isWinePrefix(const std::string& folder)
{
    struct stat status {};
    return ::stat((folder + "/system.reg").c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
           (isFolder(folder + "/dosdevices") || isFolder(folder + "/drive_c"));
}

std::vector<WinePrefix> findWinePrefixes(const SearchPlaces& places)
{
    std::vector<WinePrefix> prefixes;
    // Device and inode identify a folder whatever path or link led to it, as stat follows links.
    std::set<std::pair<dev_t, ino_t>> seen;
    for (const PrefixPlace& place : PrefixPlaces) {
        const std::string& root =
            place.root == Root::Home ? places.home : places.winePrefix;
        // An empty root would otherwise turn ".wine" into "/.wine" at the top of the file system.
        if (root.empty())
            continue;
        std::vector<std::string> candidates;
        expand(withoutTrailingSeparators(root), splitPattern(place.pattern), 0, candidates);
        for (const std::string& candidate : candidates) {
            struct stat status {};
            if (::stat(candidate.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) ||
                !isWinePrefix(candidate))
                continue;
            if (seen.insert({status.st_dev, status.st_ino}).second)
                prefixes.push_back({candidate, place.launcher});
        }
    }
    return prefixes;
}

std::vector<SearchedPlace> searchedPlaces(const SearchPlaces& places)
{
    std::vector<SearchedPlace> found;
    for (const PrefixPlace& place : PrefixPlaces) {
        if (place.root == Root::WinePrefixVariable) {
            if (!places.winePrefix.empty())
                found.push_back({place.launcher, withoutTrailingSeparators(places.winePrefix)});
        } else if (!places.home.empty()) {
            found.push_back({place.launcher, std::string("~/") + place.pattern});
        }
    }
    return found;
}

std::string withHomeAsTilde(const std::string& path, const std::string& home)
{
    const std::string root = withoutTrailingSeparators(home);
    // With an empty home every path would match, and "/etc" would come out as "~/etc".
    if (root.empty() || root == "/" || path.compare(0, root.size(), root) != 0)
        return path;
    if (path.size() == root.size())
        return "~";
    if (path[root.size()] != '/')
        return path; // "/home/anna2" is not inside "/home/anna"
    return "~" + path.substr(root.size());
}

// A prefix may pass with dosdevices alone, so drive_c is tested again. Without any match the home
// folder is returned, which is empty when none is set.
std::string likelyGameSearchStart(const SearchPlaces& places)
{
    for (const WinePrefix& prefix : findWinePrefixes(places)) {
        const std::string driveC = prefix.folder + "/drive_c";
        if (isFolder(driveC))
            return driveC;
    }
    return withoutTrailingSeparators(places.home);
}

// With the prefix "/p" and its link "c:" to "../drive_c", "C:\Games\S2" becomes
// "/p/drive_c/Games/S2" before resolvePath gets it.
std::optional<std::string> mapWindowsPath(const std::string& prefix, std::string_view windowsPath)
{
    const auto isSeparator = [](char c) { return c == '\\' || c == '/'; };
    if (windowsPath.size() < 3 || !std::isalpha(static_cast<unsigned char>(windowsPath[0])) ||
        windowsPath[1] != ':' || !isSeparator(windowsPath[2]))
        return std::nullopt; // relative, drive-relative, UNC, \\?\ or empty
    const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(windowsPath[0])));

    // The rest as components; ".." never climbs above the drive, as on Windows.
    std::vector<std::string_view> components;
    // Starts behind "C:\". Empty parts from doubled or trailing separators are dropped:
    // "C:\a\..\..\b\\c" leaves "b" and "c", and "C:\" leaves none, which means the drive itself.
    std::size_t start = 3;
    while (start <= windowsPath.size()) {
        std::size_t end = start;
        while (end < windowsPath.size() && !isSeparator(windowsPath[end]))
            ++end;
        const std::string_view component = windowsPath.substr(start, end - start);
        if (component == "..") {
            if (!components.empty())
                components.pop_back();
        } else if (!component.empty() && component != ".") {
            components.push_back(component);
        }
        start = end + 1;
    }

    const std::string devices = prefix + "/dosdevices";
    const std::string link = devices + "/" + letter + ":";
    std::string drive;
    std::error_code error;
    // Looks at the entry itself and not at its target, so that a link and a real folder can be
    // told apart.
    const fs::file_status linkStatus = fs::symlink_status(link, error);
    if (fs::is_symlink(linkStatus)) {
        const fs::path target = fs::read_symlink(link, error);
        if (error)
            return std::nullopt;
        if (target.is_absolute()) {
            drive = target.string();
        } else {
            // "../drive_c" reads best as <prefix>/drive_c, unless dosdevices is itself a link.
            const fs::path lexical = (fs::path(devices) / target).lexically_normal();
            // If dosdevices is a link to "/q/dosdevices", "../drive_c" really means "/q/drive_c"
            // and not "/p/drive_c". The short form is therefore used only if it is the same folder
            // as the link's target. For a dangling link canonical gives an empty path, which is
            // turned away below.
            drive = fs::equivalent(lexical, link, error) && !error
                        ? lexical.string()
                        : fs::canonical(link, error).string();
        }
    } else if (fs::is_directory(linkStatus)) {
        drive = link;
    } else if (letter == 'c' && !exists(devices)) {
        // The guess holds for drive C only, and only when dosdevices is missing altogether; a
        // dosdevices folder without "c:" means that the letter is not mapped.
        drive = prefix + "/drive_c";
    }
    drive = withoutTrailingSeparators(drive);
    if (drive.empty() || !isFolder(drive))
        return std::nullopt; // no such letter, or a link that leads nowhere

    // The parts contain no separators, so none can be absolute and replace the folder built so
    // far.
    fs::path folder(drive);
    for (const std::string_view component : components)
        folder /= fs::path(component);
    // The parts still have their Windows spelling here, and only the drive has been tested for
    // existence, not the folder below it.
    return install::resolvePath(folder.string());
}

} // namespace tavrolin::gamefinder
