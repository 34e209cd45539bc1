#pragma once

#include <string>

namespace tavrolin {
class CatalogueNode;
}

namespace tavrolin::install {

// What an install run needs of the install dialog, the catalogue tree's view and the message
// dialogs. The run calls each function at the moment it needs it; nothing is cached.
class InstallDialogPort {
public:
    virtual ~InstallDialogPort() = default;

    // The state of the box "&Backup anlegen".
    virtual bool backupWanted() = 0;
    // The text of the backup folder field, read afresh at every use.
    virtual std::string backupFolderText() = 0;
    // Writes the backup folder field, where the user sees it; later reads return this text.
    virtual void setBackupFolderText(const std::string& text) = 0;

    // Modal message dialogs with the single button OK, of kind error, warning and information.
    virtual void showError(const std::string& message) = 0;
    virtual void showWarning(const std::string& message) = 0;
    virtual void showInformation(const std::string& message) = 0;
    // Modal message dialog of kind warning with the buttons OK and Abort. False only when the
    // user picks Abort: OK, Esc and the close box all go on.
    virtual bool confirmWithoutBackup(const std::string& message) = 0;

    // Makes the node the selected node of the catalogue tree.
    virtual void selectNode(CatalogueNode* node) = 0;
    // Closes the install dialog, which empties the backup folder field.
    virtual void closeDialog() = 0;
};

} // namespace tavrolin::install
