#pragma once

#include <cstdint>
#include <string>

namespace tavrolin {

class CatalogueTree;

// Campaigns.itm: one line per node in tree order, the level as leading tabs, CRLF line ends,
// Windows-1252 text. Paths are UTF-8.
namespace catalogue_file {

// The largest catalogue that load reads: far beyond any real one (a million nodes take about
// 30 MB), and a bound on the memory that a wrong file can make it take.
constexpr std::uint64_t kMaxFileBytes = 256ull << 20;

// The catalogue directory joined with "/Campaigns.itm" (the platform's separator).
std::string pathIn(const std::string& catalogueDirectory);

// Replaces the tree's nodes by the file's. Throws Error "Datei %s kann nicht geöffnet werden"
// when the file cannot be opened or read, is no regular file (a folder, a device, a pipe) or is
// larger than kMaxFileBytes; the tree then keeps its nodes. Throws the same Error when the
// memory does not suffice for the nodes; the tree is then empty. Throws "Ungültige Ebene (%d)
// für Eintrag "%s"" for a line indented too deep, keeping the nodes read before it. When a load
// stops after the tree was emptied, the file is copied to Campaigns.itm.bak beside it, so that
// the next save loses nothing.
void load(CatalogueTree& tree, const std::string& path);

// Writes the whole tree through a temporary file renamed over the target. Throws Error
// "Datei %s kann nicht erstellt werden" on any failure, leaving the old file as it was.
void save(const CatalogueTree& tree, const std::string& path);

} // namespace catalogue_file
} // namespace tavrolin
