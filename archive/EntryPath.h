#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tavrolin::archive {

// A path inside an archive as its folder and file names, from the archive's top down.
using EntryPath = std::vector<std::string>;

// What is wrong with a path or link in an archive.
enum class PathProblem { None, Absolute, ParentComponent, DriveLetter };

struct CheckedPath {
    PathProblem problem = PathProblem::None;
    // The names when there is no problem; "." and empty names dropped. Empty for the top itself.
    EntryPath components;
};

// Splits an entry's name at "/" and "\" (archives made on Windows use both) and refuses an
// absolute path ("/x", "\x", "\\server\x"), a ".." name, and a drive letter ("C:" at the start).
CheckedPath checkEntryPath(std::string_view name);

// The names joined with "/".
std::string joined(const EntryPath& path);
// Whether path lies inside folder or is folder itself.
bool isWithin(const EntryPath& path, const EntryPath& folder);

// The name with the letters of Windows-1252 in lower case, as Windows compares file names;
// other characters stay as they are. name is UTF-8.
std::string foldedName(std::string_view name);

// The first spelling of each path in an archive. Windows sees one folder where an archive holds
// Camp/MAPS and Camp/Maps, so each name takes the spelling that came first at its place.
class PathSpellings {
public:
    // path with each name spelled as first seen at its place; notes the names not seen yet.
    EntryPath note(const EntryPath& path);
    // The same without noting: names not seen keep their spelling.
    EntryPath spelled(const EntryPath& path) const;
    // Equal for paths that Windows takes for one.
    static std::string key(const EntryPath& path);

private:
    std::unordered_map<std::string, std::string> m_first; // key of a path -> its last name
};

// Where a symbolic link leads inside the archive's own tree, without touching the disk.
struct LinkResolution {
    enum class Kind { Inside, Outside, Unresolvable } kind = Kind::Unresolvable;
    EntryPath target; // for Inside
};

// The link target of the entry at a path, or nothing when that entry is no symbolic link.
using SymlinkLookup = std::function<std::optional<std::string>(const EntryPath&)>;

// Resolves the target of the symbolic link at link (relative to the link's folder, as stored),
// following other symbolic links of the archive through lookup. Outside: the target is absolute,
// has a drive letter, or steps above boundary at any point. Unresolvable: links lead round in a
// circle. boundary must contain link.
LinkResolution resolveSymlink(const EntryPath& link, std::string_view target,
                              const EntryPath& boundary, const SymlinkLookup& lookup);

} // namespace tavrolin::archive
