#pragma once

#include <string>

namespace tavrolin {

class CatalogueTree;

// Campaigns.itm: one line per node in tree order, the level as leading tabs, CRLF line ends,
// Windows-1252 text. Paths are UTF-8.
namespace catalogue_file {

// The catalogue directory joined with "/Campaigns.itm" (the platform's separator).
std::string pathIn(const std::string& catalogueDirectory);

// Replaces the tree's nodes by the file's. Throws Error "Datei %s kann nicht geöffnet werden"
// when it cannot open the file (the tree keeps its nodes), and "Ungültige Ebene (%d) für
// Eintrag "%s"" for a line indented too deep, keeping the nodes read before it; the original
// file is then copied to Campaigns.itm.bak beside it, so that the next save loses nothing.
void load(CatalogueTree& tree, const std::string& path);

// Writes the whole tree through a temporary file renamed over the target. Throws Error
// "Datei %s kann nicht erstellt werden" on any failure, leaving the old file as it was.
void save(const CatalogueTree& tree, const std::string& path);

} // namespace catalogue_file
} // namespace tavrolin
