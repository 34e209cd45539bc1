#include "ui/StartRequests.h"

#include "ui/ArchiveImport.h"
#include "ui/HandlerGuard.h"
#include "ui/Unit1.h"

#include <QApplication>
#include <QPersistentModelIndex>

StartRequests::StartRequests(TForm1& form) : QObject(&form), m_form(form)
{
    m_retry.setInterval(200);
    m_retry.setSingleShot(true);
    connect(&m_retry, &QTimer::timeout, this, &StartRequests::addWhenIdle);
}

void StartRequests::add(const QStringList& paths)
{
    // The user asked for the program: it shows, also when there is nothing to add.
    m_form.setWindowState((m_form.windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    m_form.show();
    m_form.raise();
    m_form.activateWindow();
    m_pending << paths;
    addWhenIdle();
}

void StartRequests::addWhenIdle()
{
    if (m_pending.isEmpty())
        return;
    // Not before the catalogue is loaded, and not beneath a dialog, a message or an archive
    // being unpacked, whose work would otherwise be interleaved with this.
    if (!m_form.firstActivationDone() || m_adding || QApplication::activeModalWidget() ||
        m_form.archiveImport()->isBusy()) {
        m_retry.start();
        return;
    }
    m_adding = true;
    const QStringList paths = std::exchange(m_pending, {});
    guarded([&] { m_form.archiveImport()->addPaths(paths, QPersistentModelIndex()); });
    m_adding = false;
    // More may have arrived meanwhile.
    addWhenIdle();
}
