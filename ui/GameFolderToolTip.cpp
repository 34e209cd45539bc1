#include "ui/GameFolderToolTip.h"

#include "base/Errors.h"
#include "gamefinder/GameFolderLookup.h"
#include "ui/HandlerGuard.h"

#include <QAbstractButton>
#include <QEvent>

GameFolderToolTip::GameFolderToolTip(QAbstractButton* box) : QObject(box), m_box(box)
{
    box->installEventFilter(this);
    connect(box, &QAbstractButton::toggled, this, [this] { guarded([this] { refresh(); }); });
}

QString GameFolderToolTip::currentText()
{
    try {
        return QString::fromStdString(
            tavrolin::gamefinder::describeGameFolder(tavrolin::gamefinder::lookUpGameFolder()));
    } catch (const tavrolin::Error& error) {
        // An unreadable entry in our store: the install would say so; the tip names it quietly.
        return QStringLiteral("Konnte S2-Pfad nicht aus der Registry lesen: ") +
               QString::fromStdString(error.what());
    }
}

void GameFolderToolTip::refresh()
{
    m_box->setToolTip(currentText());
}

bool GameFolderToolTip::eventFilter(QObject* watched, QEvent* event)
{
    // Before the box shows its tip, which the event goes on to do.
    if (watched == m_box && event->type() == QEvent::ToolTip)
        guarded([this] { refresh(); });
    return QObject::eventFilter(watched, event);
}
