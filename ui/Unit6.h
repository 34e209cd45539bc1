#pragma once

#include "install/InstallDialogPort.h"

#include <QDialog>
#include <QPointer>
#include <functional>
#include <string>
#include <utility>
#include <vector>

class BevelPanel;
class FlatLineEdit;
class FlatToolBar;
class QCheckBox;
class QGroupBox;
class QLabel;
class QProgressBar;
class QTimer;
class ToolBarButton;

// The install dialog: settles the game folder when it opens, offers a backup of the game's
// files into a folder of the user's choice and starts the install run with OK. The box
// "&Backup anlegen" and the enabled state of the backup controls last from one opening to the
// next; the backup folder field is emptied at every close. While the box is ticked, an empty
// field proposes a folder beside the catalogue (see CatalogueSession::proposedBackupFolder).
//
// The run's file work runs on a worker thread; the dialog meanwhile takes no input, keeps its
// window turning and, after a moment, shows the file worked on and a progress bar in place of
// its OK and Abbruch buttons.
class TForm6 : public QDialog {
    Q_OBJECT
public:
    // Every way of closing the dialog ends with this modal result.
    static constexpr int ModalResultCancel = 2;

    explicit TForm6(QWidget* parent = nullptr);

    // The game folder as the latest opening settled it, unchanged (no separator added or
    // removed); empty before the first opening.
    const std::string& gameDirectory() const { return m_gameDirectory; }

    BevelPanel* Panel1;
    QGroupBox* GroupBox1;
    QLabel* Label1;
    QCheckBox* CheckBox1; // "&Backup anlegen"
    FlatLineEdit* Edit1;  // the backup folder
    FlatToolBar* ToolBar1;
    ToolBarButton* ToolButton1; // "&Durchsuchen"
    FlatToolBar* ToolBar2;
    ToolBarButton* ToolButton2; // OK
    ToolBarButton* ToolButton3; // "Abbruch"
    QLabel* ProgressLabel;      // the file the install works on
    QProgressBar* ProgressBar1;

    // Runs once at each opening, before the user can act: the game folder from the game's own
    // registry entry (our store, else the user's Wine prefixes) or from the main window's
    // alternative folder field.
    void FormActivate();
    // The user toggled "&Backup anlegen": the backup folder controls follow it.
    void CheckBox1Click();
    // Keys of the box "&Backup anlegen": Esc cancels, Enter starts the install, whatever the
    // modifiers; other keys go on to the box.
    void Edit1KeyDown(int& key, Qt::KeyboardModifiers shift);
    void ToolButton1Click();
    void ToolButton2Click();
    void ToolButton3Click();
    // Every close ends here: the backup folder field is emptied.
    void FormClose();

    // Runs an install run's file work on a worker thread and returns when it has ended,
    // rethrowing what it threw. The dialog's events go on meanwhile, but none of its controls,
    // keys or closing act until the work has ended.
    void runFileWork(
        const std::function<void(const tavrolin::install::ProgressReport& report)>& work);
    bool fileWorkRunning() const { return m_fileWorkRunning; }
    // The German line for a step of the file work.
    static QString progressText(const tavrolin::install::InstallProgress& progress);

    void setVisible(bool visible) override;
    void done(int result) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Fills the empty backup folder field with the proposed folder while the box is ticked.
    void proposeBackupFolder();
    // "~" at the start of the backup folder field stands for the home folder; the field shows
    // the folder it means. False when the field names the catalogue folder itself, which is
    // refused with a warning.
    bool settleTypedBackupFolder();
    void showProgress(const tavrolin::install::InstallProgress& progress);
    void showProgressArea(bool shown);

    std::string m_gameDirectory;
    bool m_fileWorkRunning = false;
    QTimer* m_progressDelay = nullptr;
    // Enabled states of the backup controls while the progress area stands in for the buttons.
    std::vector<std::pair<QWidget*, bool>> m_enabledBeforeWork;
    QPointer<QWidget> m_focusBeforeWork;
};
