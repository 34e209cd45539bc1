#pragma once

#include <QDialog>

class BevelPanel;
class DirectoryListBox;
class DriveComboBox;
class FlatToolBar;
class QToolButton;
class TabControl;

// The directory chooser: one modal dialog through which three callers pick a campaign folder,
// the game folder or a backup folder. The selected tab is the mode. On OK the current folder of
// the folder list is tested for what the mode needs and written straight into the mode's field;
// the dialog returns nothing else. Folder and drive stay as the user left them between showings.
class TForm2 : public QDialog {
    Q_OBJECT
public:
    // The modes, by tab index.
    enum Mode {
        CampaignFolder = 0, // tests "\Maps" and "\Missions", writes Form1->Kam_Verz
        GameFolder = 1,     // tests "\Data\Maps" and "\Data\Missions", writes Form1->Edit2
        BackupFolder = 2,   // tests nothing, writes Form6->Edit1
    };
    // Every way of closing the dialog ends with this modal result.
    static constexpr int ModalResultCancel = 2;

    explicit TForm2(QWidget* parent = nullptr);

    // Selects the mode's tab and shows the dialog modally; returns when it has closed. Folder and
    // drive are those of the last showing.
    void openInMode(int mode);
    // The same, standing on the folder (and its drive) first: for a caller that knows where the
    // user should look. An unreadable folder leaves the list where it was.
    void openInMode(int mode, const QString& folder);

    TabControl* TabControl1;
    BevelPanel* Panel1;
    DirectoryListBox* DirectoryListBox1;
    DriveComboBox* DriveComboBox1;
    FlatToolBar* ToolBar1;
    QToolButton* ToolButton1; // OK
    QToolButton* ToolButton2; // "Abbruch"
    FlatToolBar* ToolBar2;
    QToolButton* ToolButton3; // "&Neuer Ordner"

    void ToolButton1Click();
    void ToolButton2Click();
    // "&Neuer Ordner": asks for a name, makes that folder in the current folder and makes it the
    // current folder. A path works too: absolute, or from the home folder with "~".
    void ToolButton3Click();
    // Keys of the folder list and the drive box: Esc clicks "Abbruch" and Enter clicks OK, both
    // whatever the modifiers, and both are used up (key becomes 0); every other key goes on to
    // the control.
    void FormKeyDown(int& key, Qt::KeyboardModifiers shift);
    void DriveComboBox1Change();
    void TabControl1MouseMove();

    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Moves the folder list to the drive: to the folder last used there, or the drive's root.
    // Stays where it is when it already stands on that drive. False when the drive cannot be
    // read.
    bool moveFolderListToDrive(const QString& drive);
    void closeDialog();
};
