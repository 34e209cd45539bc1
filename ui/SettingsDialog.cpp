/*
 * Lets the user pick the game, the catalogue folder and the backups folder, and passes each choice
 * on at once to the details panel or the catalogue session. The list of games comes from a worker:
 * searchGames starts findGameCandidates, and its end calls showGames on the dialog's own thread. A
 * row the user selects goes to the panel, whose change signal starts the next search, so the
 * selection shown follows the panel's state. The constructor fills in no values; showCurrent does
 * that.
 */
#include "ui/SettingsDialog.h"

#include "base/Errors.h"
#include "catalogue/CatalogueSession.h"
#include "gamefinder/GameFolderLookup.h"
#include "gamefinder/WinePrefixes.h"
#include "install/FileSystem.h"
#include "ui/DetailsPanel.h"
#include "ui/Forms.h"
#include "ui/MessageDialog.h"
#include "ui/Unit2.h"

#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>
#include <exception>

namespace gamefinder = tavrolin::gamefinder;

namespace {

// One chooser for all dialogs, made on first use. It starts as an empty std::function, which
// chooseFolder tests before it falls back to Qt's dialog.
SettingsDialog::FolderChooser& folderChooser()
{
    static SettingsDialog::FolderChooser chooser;
    return chooser;
}

// For display only: the result goes into the list's texts, while GameCandidate::folder keeps the
// path as it is for comparing and storing.
QString withHome(const QString& path)
{
    const std::string home = gamefinder::SearchPlaces::fromEnvironment().home;
    return QString::fromStdString(gamefinder::withHomeAsTilde(path.toStdString(), home));
}

// Looks at the disk for one folder. An empty folder returns early with all three flags false;
// otherwise "\\S2.exe" would be joined to nothing and a path tested that belongs to no game.
GameCandidate candidateAt(GameCandidate::Kind kind, const QString& origin, const std::string& folder)
{
    namespace install = tavrolin::install;
    GameCandidate candidate;
    candidate.kind = kind;
    candidate.origin = origin;
    candidate.folder = QString::fromStdString(folder);
    if (folder.empty())
        return candidate;
    candidate.folderExists = install::folderExists(install::resolvePath(folder));
    candidate.holdsExe =
        install::fileExists(install::resolvePath(install::joinPath(folder, "\\S2.exe")));
    candidate.holdsData =
        install::folderExists(install::resolvePath(install::joinPath(folder, "\\Data")));
    return candidate;
}

// Compares the spelling only and does not ask the disk, so a link and its target count as
// different. Cleaning drops a trailing slash and resolves "..": "/games/s2/" and "/games/x/../s2"
// both become "/games/s2".
bool sameFolder(const QString& a, const QString& b)
{
    const auto clean = [](const QString& folder) {
        return QDir::cleanPath(QDir::fromNativeSeparators(folder));
    };
#ifdef _WIN32
    return clean(a).compare(clean(b), Qt::CaseInsensitive) == 0;
#else
    return clean(a) == clean(b);
#endif
}

} // namespace

QString GameCandidate::contents() const
{
    if (folder.isEmpty())
        return {};
    // Tested before the contents, since a missing folder has both flags false and would otherwise
    // read as a folder that lacks both parts.
    if (!folderExists)
        return QStringLiteral("Ordner fehlt");
    if (holdsExe && holdsData)
        return QStringLiteral("S2.exe und Data vorhanden");
    if (!holdsExe && !holdsData)
        return QStringLiteral("S2.exe und Data fehlen");
    // Exactly one of the two is there by now, so holdsExe alone tells which one is missing.
    return holdsExe ? QStringLiteral("Data fehlt") : QStringLiteral("S2.exe fehlt");
}

// Runs in the worker, so it uses nothing of the dialog and gets the other folder as its argument.
// The registry row comes first, even when the lookup finds nothing or throws a std::exception;
// then come the prefixes, then at most one row for the other folder.
QList<GameCandidate> findGameCandidates(const QString& otherFolder)
{
    QList<GameCandidate> found;
    const gamefinder::SearchPlaces places = gamefinder::SearchPlaces::fromEnvironment();

    // The registry entry, as an install with the registry box ticked looks it up.
    try {
        const gamefinder::GameFolderLookup lookup = gamefinder::lookUpGameFolder();
        QString origin;
        switch (lookup.source) {
        case gamefinder::GameFolderSource::Nothing:
            origin = QStringLiteral("Registry-Eintrag (nicht gefunden)");
            break;
        case gamefinder::GameFolderSource::Store:
            origin = QStringLiteral("Registry-Eintrag (Einstellungsspeicher)");
            break;
        case gamefinder::GameFolderSource::WinePrefix:
            origin = QStringLiteral("Registry-Eintrag (Wine-Präfix %1)")
                         .arg(withHome(QString::fromStdString(lookup.prefix.folder)));
            break;
        case gamefinder::GameFolderSource::Machine:
            origin = QStringLiteral("Registry-Eintrag (Windows-Registry)");
            break;
        }
        found.append(candidateAt(GameCandidate::Kind::Registry, origin, lookup.folder));
    } catch (const std::exception&) {
        found.append(candidateAt(GameCandidate::Kind::Registry,
                                 QStringLiteral("Registry-Eintrag (nicht lesbar)"), {}));
    }

    // Each Wine prefix that has the game's entry (none on Windows).
    bool otherIsPrefix = false;
    for (const gamefinder::WinePrefix& prefix : gamefinder::findWinePrefixes(places)) {
        const auto path = gamefinder::readGamePathOfPrefix(prefix.folder);
        if (!path)
            continue;
        // The entry holds a Windows path, which has to be mapped to a folder of this system; a
        // prefix where that gives nothing gets no row.
        const auto folder = gamefinder::mapWindowsPath(prefix.folder, *path);
        if (!folder)
            continue;
        const QString origin = QStringLiteral("Wine-Präfix %1 (%2)")
                                   .arg(withHome(QString::fromStdString(prefix.folder)),
                                        QString::fromStdString(prefix.launcher));
        found.append(candidateAt(GameCandidate::Kind::WinePrefix, origin, *folder));
        // Once a prefix matches, the flag stays set through the remaining rounds. last() is the
        // row appended just above, so the two statements belong together.
        otherIsPrefix = otherIsPrefix || sameFolder(found.last().folder, otherFolder);
    }

    // A folder that a prefix row already stands for is not listed a second time.
    if (!otherFolder.isEmpty() && !otherIsPrefix)
        found.append(candidateAt(GameCandidate::Kind::Other, QStringLiteral("Anderer Ordner"),
                                 otherFolder.toStdString()));
    return found;
}

SettingsDialog::SettingsDialog(tavrolin::CatalogueSession& session, DetailsPanel& panel,
                               QWidget* parent)
    : QDialog(parent), m_session(session), m_panel(panel)
{
    setObjectName(QStringLiteral("SettingsDialog"));
    setWindowTitle(QStringLiteral("Einstellungen"));
    createControls();
    // The watcher lives in the dialog's thread, so showGames may change the list although the
    // search ran in another.
    connect(&m_search, &QFutureWatcherBase::finished, this, &SettingsDialog::showGames);
    // The list follows the choice however it changes: here, in the panel or by the chooser.
    connect(&m_panel, &DetailsPanel::gameFolderChoiceChanged, this, [this] {
        // A hidden dialog spares itself the search; the next showCurrent makes up for it.
        if (isVisible())
            searchGames();
    });
}

SettingsDialog::~SettingsDialog()
{
    // The watcher does not wait for its future when it is destroyed; without this line the search
    // could still run after the dialog is gone.
    m_search.waitForFinished();
}

// Works for dialogs already open as well, since chooseFolder looks the chooser up at each call. An
// empty chooser brings Qt's dialog back.
void SettingsDialog::setFolderChooser(FolderChooser chooser)
{
    folderChooser() = std::move(chooser);
}

void SettingsDialog::createControls()
{
    auto* game = new QGroupBox(QStringLiteral("Das Spiel"), this);
    GameList = new QListWidget(game);
    GameList->setObjectName(QStringLiteral("GameList"));
    GameList->setSelectionMode(QAbstractItemView::SingleSelection);
    GameList->setMinimumHeight(110);
    OtherGameFolderButton = new QPushButton(QStringLiteral("Anderer Ordner…"), game);
    OtherGameFolderButton->setObjectName(QStringLiteral("OtherGameFolderButton"));
    auto* gameLayout = new QVBoxLayout(game);
    gameLayout->addWidget(new QLabel(
        QStringLiteral("Installationen gehen in das hier gewählte Spiel:"), game));
    gameLayout->addWidget(GameList);
    gameLayout->addWidget(OtherGameFolderButton, 0, Qt::AlignLeft);

    auto* catalogue = new QGroupBox(QStringLiteral("Der Katalog"), this);
    CatalogueFolderField = new QLineEdit(catalogue);
    CatalogueFolderField->setObjectName(QStringLiteral("CatalogueFolderField"));
    CatalogueFolderField->setReadOnly(true);
    ChangeCatalogueButton = new QPushButton(QStringLiteral("Ordner wechseln…"), catalogue);
    ChangeCatalogueButton->setObjectName(QStringLiteral("ChangeCatalogueButton"));
    MoveCatalogueButton = new QPushButton(QStringLiteral("Katalog verschieben…"), catalogue);
    MoveCatalogueButton->setObjectName(QStringLiteral("MoveCatalogueButton"));
    auto* catalogueLayout = new QGridLayout(catalogue);
    catalogueLayout->addWidget(new QLabel(QStringLiteral("Ordner:"), catalogue), 0, 0);
    catalogueLayout->addWidget(CatalogueFolderField, 0, 1, 1, 2);
    catalogueLayout->addWidget(ChangeCatalogueButton, 1, 1);
    catalogueLayout->addWidget(MoveCatalogueButton, 1, 2);

    auto* backups = new QGroupBox(QStringLiteral("Sicherungen"), this);
    BackupsFolderField = new QLineEdit(backups);
    BackupsFolderField->setObjectName(QStringLiteral("BackupsFolderField"));
    ChooseBackupsButton = new QPushButton(QStringLiteral("Ordner wählen…"), backups);
    ChooseBackupsButton->setObjectName(QStringLiteral("ChooseBackupsButton"));
    auto* backupsLayout = new QGridLayout(backups);
    backupsLayout->addWidget(
        new QLabel(QStringLiteral("Neue Backups werden vorgeschlagen in:"), backups), 0, 0, 1, 2);
    backupsLayout->addWidget(BackupsFolderField, 1, 0);
    backupsLayout->addWidget(ChooseBackupsButton, 1, 1);

    CloseButton = new QPushButton(QStringLiteral("Schließen"), this);
    CloseButton->setObjectName(QStringLiteral("CloseButton"));
    CloseButton->setDefault(true);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(game);
    layout->addWidget(catalogue);
    layout->addWidget(backups);
    layout->addWidget(CloseButton, 0, Qt::AlignRight);
    resize(520, sizeHint().height());

    // Also comes when showGames selects a row itself, which is why gameChosen looks at m_filling
    // first.
    connect(GameList, &QListWidget::itemSelectionChanged, this, &SettingsDialog::gameChosen);
    connect(OtherGameFolderButton, &QPushButton::clicked, this,
            &SettingsDialog::chooseOtherGameFolder);
    connect(ChangeCatalogueButton, &QPushButton::clicked, this,
            &SettingsDialog::changeCatalogueFolder);
    connect(MoveCatalogueButton, &QPushButton::clicked, this, &SettingsDialog::moveCatalogue);
    connect(ChooseBackupsButton, &QPushButton::clicked, this,
            &SettingsDialog::chooseBackupsFolder);
    // Comes on Enter and when the field loses the focus, not at each keystroke. Closing stores
    // once more through done, which does nothing if the folder is already the stored one.
    connect(BackupsFolderField, &QLineEdit::editingFinished, this,
            &SettingsDialog::storeBackupsFolder);
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::accept);
}

void SettingsDialog::showCurrent()
{
    showCatalogueFolder();
    searchGames();
}

bool SettingsDialog::isSettled() const
{
    // m_searchAgain needs no test of its own: it is set only while a search runs, and showGames
    // starts the next search before it returns.
    return !m_searching;
}

// Requests during a running search fall together into one flag: three changes of the choice while
// one search runs lead to one further search, not three.
void SettingsDialog::searchGames()
{
    if (m_searching) {
        m_searchAgain = true;
        return;
    }
    m_searching = true;
    // Only a list without rows gets the notice; later searches leave the former rows in view until
    // the new answer is there.
    if (GameList->count() == 0)
        GameList->addItem(QStringLiteral("Suche läuft…"));
    // The other folder is read here, on the dialog's thread, and copied into the task, so the
    // worker does not touch the panel.
    m_search.setFuture(QtConcurrent::run(findGameCandidates, m_panel.otherGameFolder()));
}

void SettingsDialog::showGames()
{
    // Must be cleared before searchGames is called below, which would otherwise only set
    // m_searchAgain again and start nothing. In that case the finished answer is dropped, as it
    // may rest on an older choice.
    m_searching = false;
    if (m_searchAgain) {
        m_searchAgain = false;
        searchGames();
        return;
    }
    m_games = m_search.result();
    // Clearing the list and setting the current row both change the selection. Without the flag
    // gameChosen would pass that on to the panel as if the user had chosen.
    m_filling = true;
    GameList->clear();
    int chosen = -1;
    const bool registry = m_panel.usesRegistryGameFolder();
    for (int row = 0; row < m_games.size(); ++row) {
        const GameCandidate& game = m_games.at(row);
        QString text = game.origin;
        if (!game.folder.isEmpty())
            text += QStringLiteral("\n%1 – %2").arg(withHome(game.folder), game.contents());
        auto* item = new QListWidgetItem(text, GameList);
        item->setToolTip(game.folder);
        // The registry row is in use whenever the panel uses the registry, whatever its folder. If
        // a prefix row names the same folder, it is not marked then; without the registry it is
        // the folder that decides.
        const bool inUse = game.kind == GameCandidate::Kind::Registry
                               ? registry
                               : !registry && sameFolder(game.folder, m_panel.otherGameFolder());
        // Two prefixes can lead to the same folder; the first row keeps the selection.
        if (inUse && chosen < 0)
            chosen = row;
    }
    if (chosen >= 0)
        GameList->setCurrentRow(chosen);
    m_filling = false;
}

void SettingsDialog::gameChosen()
{
    if (m_filling)
        return;
    const int row = GameList->currentRow();
    // Also catches the row of the search notice: before the first answer m_games is empty, so row
    // 0 is already out of range.
    if (row < 0 || row >= m_games.size())
        return;
    const GameCandidate& game = m_games.at(row);
    if (game.kind == GameCandidate::Kind::Registry) {
        m_panel.useRegistryGameFolder();
    } else {
        // The folder goes first, so that the panel does not switch to the former other folder for
        // a moment.
        m_panel.setOtherGameFolder(game.folder);
        m_panel.useOtherGameFolder();
    }
}

// Switches the panel to the other folder while the chooser is open and goes back to the registry
// if no change was announced meanwhile. This relies on openInMode returning only when the chooser
// is done.
void SettingsDialog::chooseOtherGameFolder()
{
    const bool wasRegistry = m_panel.usesRegistryGameFolder();
    bool changed = false;
    const QMetaObject::Connection watch = connect(
        &m_panel, &DetailsPanel::gameFolderChoiceChanged, this, [&changed] { changed = true; });
    m_panel.useOtherGameFolder();
    // The switch just above may have announced a change itself; only what the chooser does from
    // here on counts.
    changed = false;
    QString start = m_panel.otherGameFolder();
    // Without a former other folder the chooser starts at a likely place for games, and without
    // that in the home folder.
    if (start.isEmpty())
        start = QString::fromStdString(
            gamefinder::likelyGameSearchStart(gamefinder::SearchPlaces::fromEnvironment()));
    if (start.isEmpty())
        start = QDir::homePath();
    Form2->openInMode(TForm2::GameFolder, start);
    // The connected lambda refers to the local variable changed, so the connection has to end
    // before this method does.
    disconnect(watch);
    // Nothing chosen: the registry entry stays the game, as before.
    if (!changed && wasRegistry)
        m_panel.useRegistryGameFolder();
}

// Reads both folders anew from the session. The placeholder, shown while no backups folder is
// stored, is built from the catalogue folder and so has to be renewed whenever that changes.
void SettingsDialog::showCatalogueFolder()
{
    CatalogueFolderField->setText(QDir::toNativeSeparators(QString::fromStdString(m_session.directory())));
    BackupsFolderField->setText(QString::fromStdString(m_session.storedBackupsFolder()));
    BackupsFolderField->setPlaceholderText(
        QDir::toNativeSeparators(QString::fromStdString(m_session.directory())) +
        QDir::separator() + QString::fromUtf8(tavrolin::CatalogueSession::BackupsGroupText));
}

// An empty result means that nothing was chosen; each caller then stops without changing anything.
QString SettingsDialog::chooseFolder(const QString& caption, const QString& start)
{
    if (folderChooser())
        return folderChooser()(this, caption, start);
    // Qt's own dialog, so that it speaks German with the program whatever the desktop's language.
    return QDir::toNativeSeparators(QFileDialog::getExistingDirectory(
        this, caption, start, QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog));
}

void SettingsDialog::changeCatalogueFolder()
{
    const QString folder =
        chooseFolder(QStringLiteral("Katalogordner wählen"), CatalogueFolderField->text());
    if (folder.isEmpty())
        return;
    try {
        m_session.openCatalogueIn(QDir::toNativeSeparators(folder).toStdString());
    } catch (const std::exception& failure) {
        MessageDialog::show(QString::fromStdString(failure.what()), MessageDialog::Kind::Error,
                            MessageDialog::Ok);
    }
    // Runs after a failure too, so the fields show what the session holds now and not what was
    // asked for.
    showCatalogueFolder();
}

void SettingsDialog::moveCatalogue()
{
    const QString from = CatalogueFolderField->text();
    const QString folder = chooseFolder(QStringLiteral("Katalog verschieben nach"), from);
    if (folder.isEmpty())
        return;
    const QString to = QDir::toNativeSeparators(folder);
    const int answer = MessageDialog::show(
        QStringLiteral("Den Katalog mit Readme und entpackten Kampagnen von %1 nach %2 "
                       "verschieben?")
            .arg(from, to),
        MessageDialog::Kind::Confirmation, MessageDialog::Yes | MessageDialog::No);
    // Anything but Yes leaves the catalogue where it is.
    if (answer != MessageDialog::ResultYes)
        return;
    try {
        // A move can fail in two ways: with an exception, or with a result whose made() is false
        // and whose message is then shown as an error. Notices come before the closing message in
        // either case.
        const tavrolin::EditResult result = m_session.moveCatalogue(to.toStdString());
        for (const std::string& notice : result.notices)
            MessageDialog::show(QString::fromStdString(notice), MessageDialog::Kind::Warning,
                                MessageDialog::Ok);
        MessageDialog::show(QString::fromStdString(result.message),
                            result.made() ? MessageDialog::Kind::Information
                                          : MessageDialog::Kind::Error,
                            MessageDialog::Ok);
    } catch (const std::exception& failure) {
        MessageDialog::show(QString::fromStdString(failure.what()), MessageDialog::Kind::Error,
                            MessageDialog::Ok);
    }
    showCatalogueFolder();
}

void SettingsDialog::chooseBackupsFolder()
{
    QString start = BackupsFolderField->text();
    // With no folder of its own the field starts the chooser at the default that its placeholder
    // shows.
    if (start.isEmpty())
        start = BackupsFolderField->placeholderText();
    const QString folder = chooseFolder(QStringLiteral("Ordner für Backups wählen"), start);
    if (folder.isEmpty())
        return;
    BackupsFolderField->setText(QDir::toNativeSeparators(folder));
    // setText does not send editingFinished, so the chosen folder has to be stored here.
    storeBackupsFolder();
}

// Blanks around the text are dropped, and an empty text is stored like any other, which brings the
// default back. If storing fails, the field keeps the text and the next call tries again.
void SettingsDialog::storeBackupsFolder()
{
    const std::string folder = BackupsFolderField->text().trimmed().toStdString();
    if (folder == m_session.storedBackupsFolder())
        return;
    try {
        m_session.storeBackupsFolder(folder);
    } catch (const std::exception& failure) {
        MessageDialog::show(QString::fromStdString(failure.what()), MessageDialog::Kind::Error,
                            MessageDialog::Ok);
    }
}

// accept and reject both end here, so the close button, Escape and the window's own close button
// all store the typed folder. Storing comes first, so a failure is reported while the dialog is
// still open.
void SettingsDialog::done(int result)
{
    // A folder typed and not yet left counts as well.
    storeBackupsFolder();
    QDialog::done(result);
}
