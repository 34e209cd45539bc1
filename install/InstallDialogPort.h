#pragma once

#include <functional>
#include <string>

namespace tavrolin {
class CatalogueNode;
}

namespace tavrolin::install {

// How far the file work of an install run has come.
struct InstallProgress {
    enum class Step {
        BackingUp,      // linking or copying a game file into the backup folder
        CheckingBackup, // comparing a backup file with the game file
        Copying,        // copying a campaign file beside the game file it will replace
        Checking,       // comparing a copied file with the campaign file
        Replacing,      // putting the copied files in place of the game files
    };
    Step step = Step::Copying;
    std::string fileName; // the mission file worked on; empty while replacing
    int done = 0;         // steps finished before this one
    int total = 0;        // steps of the whole run
};

// Tells how far the file work has come; called on the thread that does the work.
using ProgressReport = std::function<void(const InstallProgress&)>;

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

    // Runs the long file work of the run (copying, writing through to the disk, comparing) and
    // returns when it has ended, rethrowing what it threw. Here it simply runs it. A dialog may
    // run it on another thread and keep its window turning meanwhile, so long as nothing can
    // start, change or close the run until it returns: the work uses nothing of the dialog but
    // the report it is given, which it calls from the thread it runs on.
    virtual void runFileWork(const std::function<void(const ProgressReport& report)>& work)
    {
        work([](const InstallProgress&) {});
    }
};

} // namespace tavrolin::install
