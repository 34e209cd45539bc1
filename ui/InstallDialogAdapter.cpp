/*
 * Translates an install run's requests into calls on the dialog's controls, the main window and
 * MessageDialog, converting text between std::string and QString on the way. It keeps no state but
 * the two references, so both windows must outlive it.
 */
#include "ui/InstallDialogAdapter.h"

#include "ui/MessageDialog.h"
#include "ui/Unit1.h"
#include "ui/Unit6.h"
#include "ui/widgets/FlatLineEdit.h"

#include <QCheckBox>

namespace {

// Shared by the three plain messages, which differ only in kind and offer just OK, so there is no
// answer to return.
void showMessage(const std::string& message, MessageDialog::Kind kind)
{
    MessageDialog::show(QString::fromStdString(message), kind, MessageDialog::Ok);
}

} // namespace

InstallDialogAdapter::InstallDialogAdapter(TForm6& dialog, TForm1& mainWindow)
    : m_dialog(dialog), m_mainWindow(mainWindow)
{
}

bool InstallDialogAdapter::backupWanted()
{
    return m_dialog.CheckBox1->isChecked();
}

std::string InstallDialogAdapter::backupFolderText()
{
    return m_dialog.Edit1->text().toStdString();
}

void InstallDialogAdapter::setBackupFolderText(const std::string& text)
{
    m_dialog.Edit1->setText(QString::fromStdString(text));
}

void InstallDialogAdapter::showError(const std::string& message)
{
    showMessage(message, MessageDialog::Kind::Error);
}

void InstallDialogAdapter::showWarning(const std::string& message)
{
    showMessage(message, MessageDialog::Kind::Warning);
}

void InstallDialogAdapter::showInformation(const std::string& message)
{
    showMessage(message, MessageDialog::Kind::Information);
}

bool InstallDialogAdapter::confirmWithoutBackup(const std::string& message)
{
    // Any result other than Abort counts as consent to go on without a backup.
    return MessageDialog::show(QString::fromStdString(message), MessageDialog::Kind::Warning,
                               MessageDialog::Ok | MessageDialog::Abort) !=
           MessageDialog::ResultAbort;
}

void InstallDialogAdapter::selectNode(tavrolin::CatalogueNode* node)
{
    m_mainWindow.setSelectedNode(node);
}

void InstallDialogAdapter::closeDialog()
{
    // Ends the dialog with the cancel result whichever way the run went, since no outcome is
    // passed in.
    m_dialog.done(TForm6::ModalResultCancel);
}

void InstallDialogAdapter::runFileWork(
    const std::function<void(const tavrolin::install::ProgressReport& report)>& work)
{
    m_dialog.runFileWork(work);
}
