#pragma once

#include <string>
#include <string_view>

namespace tavrolin::archive {

// A folder name that every file system takes and that a catalogue node can show: characters
// that Windows forbids in file names, control characters and characters outside Windows-1252
// become "_"; blanks and dots at both ends go; at most 100 bytes. "Kampagne" when nothing stays.
std::string safeCampaignName(std::string_view name);

// The name of a downloaded file without its folder and without the endings of archives and
// installers: "Inselwelt.tar.gz" and "Inselwelt.exe" give "Inselwelt".
std::string archiveStem(std::string_view filePath);

// "Name", then "Name (2)", "Name (3)" ... for attempt 1, 2, 3 ...
std::string numberedName(const std::string& name, int attempt);

} // namespace tavrolin::archive
