#pragma once

#include <QFrame>
#include <QFutureWatcher>
#include <QString>
#include <QTimer>

class DetailsPanel;
class LinkButton;
class QLabel;

// The game folder an install would use now, where it came from, and where to look for the game
// when there is none.
struct GameFolderStatus {
    enum class Source {
        NotFound,   // no entry anywhere, or an empty "&Andere:" field
        Registry,   // the game's entry in our own store
        WinePrefix, // the game's entry in a Wine prefix
        Other,      // the "&Andere:" field
    };
    Source source = Source::NotFound;
    QString folder;
    QString prefix;        // the Wine prefix it came from
    bool holdsGame = true; // false for an entry whose folder holds no S2.exe
    QString details;       // the whole story, with full paths, for the tool tip
    QString searchStart;   // where the directory chooser should open to find the game

    // "Spiel: <folder> (<source>)" with the home folder written as "~", or "Spiel nicht
    // gefunden".
    QString text(const QString& home) const;
    // No folder, or an entry that points where the game is not: the player has to choose one.
    bool needsChoice() const { return source == Source::NotFound || !holdsGame; }
};

// Works the status out from the registry box and the "&Andere:" text: the store and the Wine
// prefixes are read while the box is ticked. Touches the disk: meant for a worker thread.
GameFolderStatus lookUpGameFolderStatus(bool registryBoxTicked, const QString& otherFolder);

// The status line under the main window: a folder icon and "Spiel: <folder> (<source>)", or
// "Spiel nicht gefunden" with the link "S2-Verzeichnis festlegen...". It follows the details
// panel's game folder choice at once, and the store and the Wine prefixes whenever the window
// becomes active and every few seconds while it shows. The lookup runs on a worker thread; the
// line keeps its last answer until the next arrives.
class GameFolderStatusLine : public QFrame {
    Q_OBJECT
public:
    // How often the store and the prefixes are asked again while the line shows.
    static constexpr int RecheckMilliseconds = 3000;

    explicit GameFolderStatusLine(QWidget* parent = nullptr);
    ~GameFolderStatusLine() override;

    // The details panel, whose game folder choice decides the game folder: the line follows
    // what it announces.
    void follow(DetailsPanel* panel);

    // Looks the game folder up again on the next turn of the event loop; requests coalesce.
    void refresh();
    // True while no lookup runs and none is due.
    bool isSettled() const;

    const GameFolderStatus& status() const { return m_status; }
    // The whole line, before it is shortened to fit.
    QString text() const { return m_text; }

    QLabel* Icon;
    QLabel* Label;
    LinkButton* Link; // "S2-Verzeichnis festlegen...", shown while no game folder is known

signals:
    // A lookup's answer is shown.
    void updated();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void startLookup();
    void lookupFinished();
    void showStatus(const GameFolderStatus& status);
    void layOut();

    DetailsPanel* m_panel = nullptr;
    QTimer m_refreshDelay;
    QTimer m_recheck;
    QFutureWatcher<GameFolderStatus> m_lookup;
    bool m_lookupRunning = false;
    bool m_lookUpAgain = false;
    GameFolderStatus m_status;
    QString m_text;
};
