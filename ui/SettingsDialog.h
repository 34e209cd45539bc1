#pragma once

#include <QDialog>
#include <QFutureWatcher>
#include <QList>
#include <QString>
#include <functional>

class DetailsPanel;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace tavrolin {
class CatalogueSession;
}

// A game the program can find, with its folder and what that folder holds.
struct GameCandidate {
    enum class Kind {
        Registry,   // the game's own registry entry: the registry box ticked
        WinePrefix, // the entry of one Wine prefix, taken as the other folder
        Other,      // the "&Andere:" folder that no prefix gives
    };
    Kind kind = Kind::Registry;
    QString origin;     // "Registry-Eintrag (...)", "Wine-Präfix ~/.wine (Wine)", "Anderer Ordner"
    QString folder;     // empty for an entry found nowhere
    bool folderExists = false;
    bool holdsExe = false;  // S2.exe, in any case
    bool holdsData = false; // the folder Data, in any case

    // What the folder holds, in German: "S2.exe und Data vorhanden", "Data fehlt", ...
    QString contents() const;
};

// Every game the program can find: the registry entry (our store, then the Wine prefixes on
// Linux or the machine's registry on Windows), each Wine prefix's own entry, and the other
// folder where no prefix gives it. Touches the disk: meant for a worker thread.
QList<GameCandidate> findGameCandidates(const QString& otherFolder);

// "Einstellungen": the game an install uses, the catalogue's folder and the folder that new
// backups are proposed in, in one window. It keeps nothing of its own: the game goes to the
// details panel's choice, the catalogue and the backups folder to the catalogue session, whose
// announcements the rest of the program follows.
class SettingsDialog : public QDialog {
    Q_OBJECT
public:
    SettingsDialog(tavrolin::CatalogueSession& session, DetailsPanel& panel, QWidget* parent);
    ~SettingsDialog() override;

    // Asks for a folder; empty for none. Tests put their own in place of Qt's dialog.
    using FolderChooser =
        std::function<QString(QWidget* parent, const QString& caption, const QString& start)>;
    static void setFolderChooser(FolderChooser chooser);

    // Shows the current settings and looks for the games anew.
    void showCurrent();
    // True while no search for games runs and the list shows the last one's answer.
    bool isSettled() const;

    // "Anderer Ordner…": the directory chooser on its game folder page.
    void chooseOtherGameFolder();
    // "Ordner wechseln…" and "Katalog verschieben…".
    void changeCatalogueFolder();
    void moveCatalogue();
    // "Ordner wählen…" of the backups.
    void chooseBackupsFolder();

protected:
    void done(int result) override;

private:
    void createControls();
    void searchGames();
    void showGames();
    void gameChosen();
    void showCatalogueFolder();
    void storeBackupsFolder();
    QString chooseFolder(const QString& caption, const QString& start);

    tavrolin::CatalogueSession& m_session;
    DetailsPanel& m_panel;

    // The controls, found by their object names.
    QListWidget* GameList;               // the games found, the one in use selected
    QPushButton* OtherGameFolderButton;  // "Anderer Ordner…"
    QLineEdit* CatalogueFolderField;     // the catalogue folder, read-only
    QPushButton* ChangeCatalogueButton;  // "Ordner wechseln…"
    QPushButton* MoveCatalogueButton;    // "Katalog verschieben…"
    QLineEdit* BackupsFolderField;       // the folder kept for backups; empty: the default
    QPushButton* ChooseBackupsButton;    // "Ordner wählen…"
    QPushButton* CloseButton;            // "Schließen"

    QFutureWatcher<QList<GameCandidate>> m_search;
    // A search runs, or its answer waits to be shown; another is due after it.
    bool m_searching = false;
    bool m_searchAgain = false;
    QList<GameCandidate> m_games;
    // While the list is filled, a selection is no user's choice.
    bool m_filling = false;
};
