#pragma once

#include <string>

namespace tavrolin {
class CatalogueTree;
}

namespace tavrolin::install {

// The text of the node that an install with backup adds next: "Backup" and the number of
// children of the first node named exactly "Backups" in tree order, or "Backup0" when the
// catalogue has no such group.
std::string nextBackupNodeText(const CatalogueTree& tree);

// The backup folder to propose for the next install: "Backups/<node text>" in the catalogue
// folder, joined with the platform's separator, so that each backup lies beside the catalogue
// under the name of its node. A folder of that name that exists already is not proposed again:
// " (2)", " (3)" ... is added. Empty when the catalogue folder is not known.
std::string proposedBackupFolder(const CatalogueTree& tree, const std::string& catalogueDirectory);

} // namespace tavrolin::install
