#pragma once

#include "install/InstallDialogPort.h"

class TForm1;
class TForm6;

// Lets an install run work on the install dialog's controls, the main window's tree and the
// program's message dialogs.
class InstallDialogAdapter : public tavrolin::install::InstallDialogPort {
public:
    InstallDialogAdapter(TForm6& dialog, TForm1& mainWindow);

    bool backupWanted() override;
    std::string backupFolderText() override;
    void setBackupFolderText(const std::string& text) override;

    void showError(const std::string& message) override;
    void showWarning(const std::string& message) override;
    void showInformation(const std::string& message) override;
    bool confirmWithoutBackup(const std::string& message) override;

    void selectNode(tavrolin::CatalogueNode* node) override;
    void closeDialog() override;
    // On a worker thread, while the dialog shows how far it has come.
    void runFileWork(const std::function<void(const tavrolin::install::ProgressReport& report)>&
                         work) override;

private:
    TForm6& m_dialog;
    TForm1& m_mainWindow;
};
