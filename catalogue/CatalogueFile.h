#pragma once

#include "base/Errors.h"

#include <cstdint>
#include <functional>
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
//
// The tree keeps the file's stamp (size, last write time, a hash of the content), also when
// the load found no file at all: from then on save() over this path refuses to overwrite a file
// that another program has changed.
void load(CatalogueTree& tree, const std::string& path);

// The load stopped part-way, after the tree was emptied: a line indented too deep, or too many
// nodes for the memory. The tree holds the nodes read before; the file was copied to
// backupPathOf(path).
class LoadStopped : public Error {
public:
    using Error::Error;
};

// Campaigns.itm.bak beside the file: the copy that a load which stopped part-way keeps.
std::string backupPathOf(const std::string& path);

// A save refused because another program changed the file since the tree was loaded from it or
// last saved to it. Its message names the file.
class ChangedOnDisk : public Error {
public:
    using Error::Error;
};

// Whether the file at path is no longer what the tree was loaded from or last saved to: a
// regular file of other content (size, then a hash of the content; the last write time where
// the content was never read), or one where the load found none. False for a tree that was
// never loaded from path, and where no regular file lies now, since a save then loses nothing.
// A file that cannot be read to compare counts as changed.
bool changedOnDisk(const CatalogueTree& tree, const std::string& path);

// Writes the whole tree through a temporary file renamed over the target. Throws ChangedOnDisk,
// writing nothing, when changedOnDisk(); Error "Datei %s kann nicht erstellt werden" on any
// other failure, leaving the old file as it was. A tree loaded from path keeps the stamp of
// what it wrote.
void save(CatalogueTree& tree, const std::string& path);

enum class SaveOutcome {
    Saved,      // as save()
    Repeated,   // the file had changed: loaded anew, the change repeated on it and saved
    NotRepeated // the file had changed: loaded anew; the change could not be repeated
};

// Saves a tree that holds a change not yet saved. Where another program has changed the file
// meanwhile, the file is not overwritten: the tree is loaded from it anew (its nodes are gone
// then), and repeat makes the change again on the reloaded tree, or returns false, changing
// nothing, where that is not safe; a repeated change is saved. Throws as load() and save() do.
SaveOutcome saveOrRepeat(CatalogueTree& tree, const std::string& path,
                         const std::function<bool()>& repeat);

// The messages that tell the user of a file changed on disk, with the file's path.
std::string reloadedAndRepeatedMessage(const std::string& path);
std::string reloadedNotRepeatedMessage(const std::string& path);

} // namespace catalogue_file
} // namespace tavrolin
