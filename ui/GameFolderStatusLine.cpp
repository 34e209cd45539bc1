/*
 * Finds out on a worker thread which game folder an install would use and shows the answer in one
 * line. Triggers such as the panel's signal, the recheck timer and window activation go through
 * refresh(), whose timer calls startLookup(); lookupFinished() then either asks again or passes
 * the result to showStatus(). The lookup state and the widgets are touched on the GUI thread only,
 * while the worker gets its input as copies.
 */
#include "ui/GameFolderStatusLine.h"

#include "gamefinder/GameFolderLookup.h"
#include "gamefinder/WinePrefixes.h"
#include "ui/DetailsPanel.h"
#include "ui/HandlerGuard.h"
#include "ui/widgets/LinkButton.h"

#include <QEvent>
#include <QLabel>
#include <QStyle>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <exception>

namespace gamefinder = tavrolin::gamefinder;

namespace {

constexpr int IconSize = 16;
constexpr int Margin = 4;
constexpr int Gap = 6;

QString fromStd(const std::string& text)
{
    return QString::fromStdString(text);
}

QString withTilde(const QString& path, const QString& home)
{
    return fromStd(gamefinder::withHomeAsTilde(path.toStdString(), home.toStdString()));
}

} // namespace

QString GameFolderStatus::text(const QString& home) const
{
    QString source;
    // The local string hides the member of the same name, hence this->.
    switch (this->source) {
    case Source::NotFound:
        return QStringLiteral("Spiel nicht gefunden");
    case Source::Registry:
        source = QStringLiteral("Registry");
        break;
    case Source::WinePrefix:
        source = QStringLiteral("Wine-Präfix ") + withTilde(prefix, home);
        break;
    case Source::Other:
        source = QStringLiteral("Andere");
        break;
    }
    // Both values go into one arg() call, so a "%2" inside a folder name is not taken for a
    // placeholder. A folder "/home/x/S2" from the field, with home "/home/x", gives "Spiel: ~/S2
    // (Andere)".
    QString line = QStringLiteral("Spiel: %1 (%2)").arg(withTilde(folder, home), source);
    if (!holdsGame)
        line += QStringLiteral(" – S2.exe fehlt");
    return line;
}

GameFolderStatus lookUpGameFolderStatus(bool registryBoxTicked, const QString& otherFolder)
{
    const gamefinder::SearchPlaces places = gamefinder::SearchPlaces::fromEnvironment();
    GameFolderStatus status;
    // An empty field leaves the source at NotFound, so needsChoice() holds. A filled one keeps
    // holdsGame at its default of true, so neither the missing-file note nor the link appears for
    // it.
    if (!registryBoxTicked) {
        // The install takes the field as it stands: the directory chooser tested it.
        if (otherFolder.isEmpty()) {
            status.details =
                QStringLiteral("Kein S2-Verzeichnis angegeben: Das Feld \"Andere:\" ist leer.");
        } else {
            status.source = GameFolderStatus::Source::Other;
            status.folder = otherFolder;
            status.details =
                QStringLiteral("S2-Verzeichnis: %1\nHerkunft: Feld \"Andere:\"").arg(otherFolder);
        }
    } else {
        try {
            const gamefinder::GameFolderLookup lookup = gamefinder::lookUpGameFolder();
            status.details = fromStd(gamefinder::describeGameFolder(lookup));
            status.folder = fromStd(lookup.folder);
            status.prefix = fromStd(lookup.prefix.folder);
            switch (lookup.source) {
            // The source stays NotFound, and the details still carry the description of the
            // search.
            case gamefinder::GameFolderSource::Nothing:
                break;
            case gamefinder::GameFolderSource::Store:
            case gamefinder::GameFolderSource::Machine:
                status.source = GameFolderStatus::Source::Registry;
                status.holdsGame = lookup.holdsGame;
                break;
            case gamefinder::GameFolderSource::WinePrefix:
                status.source = GameFolderStatus::Source::WinePrefix;
                status.holdsGame = lookup.holdsGame;
                break;
            }
        } catch (const std::exception& error) {
            // A value in our store that is not text: the install would say so.
            status = {};
            status.details = QStringLiteral("Konnte S2-Pfad nicht aus der Registry lesen: ") +
                             QString::fromUtf8(error.what());
        }
    }
    // Worked out only when the link will be shown; this comes after the catch block so that a
    // failed registry read gets a starting folder too.
    if (status.needsChoice())
        status.searchStart = fromStd(gamefinder::likelyGameSearchStart(places));
    return status;
}

GameFolderStatusLine::GameFolderStatusLine(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("StatusBar1"));
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(1);

    Icon = new QLabel(this);
    Icon->setPixmap(style()->standardIcon(QStyle::SP_DirIcon).pixmap(IconSize, IconSize));
    Label = new QLabel(this);
    Label->setTextFormat(Qt::PlainText);
    Link = new LinkButton(QStringLiteral("S2-Verzeichnis festlegen..."), this);
    Link->hide();

    // Single shot with a zero interval: each refresh() restarts the timer, so several calls within
    // one turn of the event loop end in one lookup.
    m_refreshDelay.setSingleShot(true);
    m_refreshDelay.setInterval(0);
    connect(&m_refreshDelay, &QTimer::timeout, this,
            [this] { guarded([this] { startLookup(); }); });
    // Repeats while it runs; showEvent() starts it and hideEvent() stops it, so a hidden line does
    // not keep reading the disk.
    m_recheck.setInterval(RecheckMilliseconds);
    connect(&m_recheck, &QTimer::timeout, this, &GameFolderStatusLine::refresh);
    connect(&m_lookup, &QFutureWatcherBase::finished, this,
            [this] { guarded([this] { lookupFinished(); }); });

    // The window coming to the front is when a player has been elsewhere: at tavrolin-reg in a
    // terminal, or at the game's installer under Wine.
    if (QWidget* window = parent ? parent->window() : nullptr)
        window->installEventFilter(this);
}

GameFolderStatusLine::~GameFolderStatusLine()
{
    // The worker holds copies only, and a lookup is short.
    m_lookup.waitForFinished();
}

void GameFolderStatusLine::follow(DetailsPanel* panel)
{
    m_panel = panel;
    connect(panel, &DetailsPanel::gameFolderChoiceChanged, this, &GameFolderStatusLine::refresh);
    // Needed for the first answer, because startLookup() does nothing until a panel is set.
    refresh();
}

void GameFolderStatusLine::refresh()
{
    m_refreshDelay.start();
}

bool GameFolderStatusLine::isSettled() const
{
    // m_lookUpAgain needs no test of its own: it is set only while a lookup runs, and
    // lookupFinished() clears it as it starts the next.
    return !m_lookupRunning && !m_refreshDelay.isActive();
}

void GameFolderStatusLine::startLookup()
{
    if (!m_panel)
        return;
    if (m_lookupRunning) {
        // The running lookup answers an older question; ask again once it is done.
        m_lookUpAgain = true;
        return;
    }
    m_lookupRunning = true;
    // The panel is read here, on the GUI thread; the worker receives the two values and never
    // touches the widget.
    m_lookup.setFuture(QtConcurrent::run(lookUpGameFolderStatus, m_panel->usesRegistryGameFolder(),
                                         m_panel->otherGameFolder()));
}

void GameFolderStatusLine::lookupFinished()
{
    // Cleared before startLookup() is called below, which would otherwise take the finished lookup
    // for a running one and only set the flag again. The outdated result is dropped without being
    // shown.
    m_lookupRunning = false;
    if (m_lookUpAgain) {
        m_lookUpAgain = false;
        startLookup();
        return;
    }
    showStatus(m_lookup.result());
    emit updated();
}

void GameFolderStatusLine::showStatus(const GameFolderStatus& status)
{
    m_status = status;
    // Kept at full length, so that layOut() can shorten it afresh for each new width.
    m_text = status.text(fromStd(gamefinder::SearchPlaces::fromEnvironment().home));
    setToolTip(status.details);
    Label->setAccessibleName(m_text);
    Link->setVisible(status.needsChoice());
    layOut();
}

// Places the three children by hand. With a height of 22 and a frame of 1, inner is 20 and the
// icon's top is 1 + (20 - 16) / 2 = 3; the text starts at 4 + 16 + 6 = 26. A width of 400 then
// leaves 400 - 1 - 4 - 26 = 369 for the text, and a link 150 wide takes 156 of that, leaving 213.
void GameFolderStatusLine::layOut()
{
    const int inner = height() - 2 * frameWidth();
    Icon->setGeometry(Margin, frameWidth() + (inner - IconSize) / 2, IconSize, IconSize);
    const int textLeft = Margin + IconSize + Gap;
    int room = width() - frameWidth() - Margin - textLeft;
    const QSize linkSize = Link->sizeHint();
    // isVisibleTo() also answers correctly before the window is shown, when isVisible() would be
    // false and no room would be kept for the link.
    if (Link->isVisibleTo(this))
        room -= Gap + linkSize.width();
    // A long folder keeps its beginning and its end; the tool tip holds all of it.
    const QString shown = Label->fontMetrics().elidedText(m_text, Qt::ElideMiddle, room);
    Label->setText(shown);
    const int textWidth = std::min(room, Label->fontMetrics().horizontalAdvance(shown));
    // In a very narrow line the room can fall below zero; the label's width is held at 0 then.
    Label->setGeometry(textLeft, frameWidth(), std::max(0, textWidth), inner);
    Link->setGeometry(textLeft + textWidth + Gap, frameWidth() + (inner - linkSize.height()) / 2,
                      linkSize.width(), linkSize.height());
}

void GameFolderStatusLine::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    layOut();
}

void GameFolderStatusLine::showEvent(QShowEvent* event)
{
    QFrame::showEvent(event);
    m_recheck.start();
}

void GameFolderStatusLine::hideEvent(QHideEvent* event)
{
    QFrame::hideEvent(event);
    m_recheck.stop();
}

bool GameFolderStatusLine::eventFilter(QObject* watched, QEvent* event)
{
    // Only observes: the event is passed on, so the window still handles its own activation.
    if (event->type() == QEvent::WindowActivate && watched == window())
        refresh();
    return QFrame::eventFilter(watched, event);
}
