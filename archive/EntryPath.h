#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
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
