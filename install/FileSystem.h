#pragma once

#include <string>
#include <string_view>

namespace tavrolin::install {

// File-system operations of the install side. Paths are UTF-8 texts formed by plain
// concatenation; a doubled separator names the same entry as a single one.
//
// Every path is resolved one component at a time: a component missing in the given case uses an
// existing entry of the same name in another case (DATA/MAPS for Data/Maps), so that game
// folders copied from Windows media are found and overwritten in place. What does not exist
// keeps the given case. An entry in the given case always wins; of several in other cases, the
// first in byte order. On Windows the path is returned unchanged.
std::string resolvePath(std::string_view path);

// Joins a folder text and a relative path written with backslashes ("\Data\Maps"), turning the
// backslashes into the platform's separator. The folder text stays unchanged, but for "~" at
// its start, which stands for the home folder (see expandHome).
std::string joinPath(std::string_view folder, std::string_view relativeWithBackslashes);

bool folderExists(std::string_view path); // a file of that name does not count
bool fileExists(std::string_view path);   // an existing entry that is not a folder
// Creates one folder whose parent exists; throws IoFailure otherwise, also when it exists.
void createFolder(std::string_view path);
// The same, ignoring every failure; true when it made the folder.
bool tryCreateFolder(std::string_view path) noexcept;
// Throws IoFailure when the folder does not exist or cannot be entered.
void setWorkingFolder(std::string_view path);
// The process's working folder, absolute, without trailing separator except at the root.
std::string workingFolder();

} // namespace tavrolin::install
