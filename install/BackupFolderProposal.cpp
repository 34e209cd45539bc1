/*
 * Derives the name of the next install backup from the catalogue tree, then steps past folder
 * names already taken on disk.
 */
#include "install/BackupFolderProposal.h"

#include "catalogue/CatalogueTree.h"
#include "install/FileSystem.h"

namespace tavrolin::install {

std::string nextBackupNodeText(const CatalogueTree& tree)
{
    int children = 0;
    tree.forEachInTreeOrder([&](CatalogueNode* node) {
        if (node->text() != "Backups")
            return true;
        // Only direct children count, and the walk ends here, so a later "Backups" node has no
        // say.
        children = node->childCount();
        return false;
    });
    return "Backup" + std::to_string(children);
}

std::string proposedBackupFolder(const CatalogueTree& tree, const std::string& catalogueDirectory)
{
    if (catalogueDirectory.empty())
        return {};
    const std::string base = joinPath(catalogueDirectory, "\\Backups\\" + nextBackupNodeText(tree));
    std::string folder = base;
    // With Backup3 taken, by a folder or a plain file, this tries "Backup3 (2)", then "Backup3
    // (3)".
    for (int number = 2; folderExists(folder) || fileExists(folder); ++number)
        folder = base + " (" + std::to_string(number) + ")";
    return folder;
}

} // namespace tavrolin::install
