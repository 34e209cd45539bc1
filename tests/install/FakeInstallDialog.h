#pragma once

#include "install/InstallDialogPort.h"

#include <functional>
#include <string>
#include <vector>

namespace tavrolin::testing {

// The install dialog and message boxes as the run sees them: messages are recorded with their
// kind, questions answered as scripted.
class FakeDialog : public install::InstallDialogPort {
public:
    bool backup = true;
    std::string folderText;
    bool answerOk = true;
    std::vector<std::string> messages;
    std::vector<std::string> folderWrites;
    CatalogueNode* selected = nullptr;
    bool closed = false;
    // Runs before each piece of file work, as another program might act while the files copy.
    std::function<void()> duringFileWork;

    bool backupWanted() override { return backup; }
    std::string backupFolderText() override { return folderText; }
    void setBackupFolderText(const std::string& text) override
    {
        folderWrites.push_back(text);
        folderText = text;
    }
    void showError(const std::string& message) override
    {
        messages.push_back("Fehler: " + message);
    }
    void showWarning(const std::string& message) override
    {
        messages.push_back("Warnung: " + message);
    }
    void showInformation(const std::string& message) override
    {
        messages.push_back("Information: " + message);
    }
    bool confirmWithoutBackup(const std::string& message) override
    {
        messages.push_back("Warnung OK/Abbrechen: " + message);
        return answerOk;
    }
    void selectNode(CatalogueNode* node) override { selected = node; }
    void closeDialog() override
    {
        closed = true;
        folderText.clear();
    }
    void runFileWork(const std::function<void(const install::ProgressReport&)>& work) override
    {
        if (duringFileWork)
            duringFileWork();
        work([](const install::InstallProgress&) {});
    }
};

} // namespace tavrolin::testing
