/*
 * Fills the mission list's tool tips with map titles read in the background. A signal from the
 * panel starts a zero-length timer, whose timeout runs startReading(); this clears the tips, finds
 * the campaign's folder and starts a worker. The finished handler runs back on this object's
 * thread and writes the tips. m_request numbers the reads, so that only the newest may write.
 */
#include "ui/MissionListToolTips.h"

#include "preview/CampaignPreview.h"
#include "ui/HandlerGuard.h"
#include "catalogue/CatalogueSession.h"
#include "ui/DetailsPanel.h"

#include <QFutureWatcher>
#include <QItemSelectionModel>
#include <QListWidget>
#include <QtConcurrent/QtConcurrentRun>
#include <array>
#include <exception>
#include <optional>

namespace {

using Titles = std::array<std::optional<std::string>, 10>;

// Runs on the worker and touches nothing but its argument. A failed read gives ten empty titles,
// hence no tool tips.
Titles readTitles(const std::string& folder)
{
    try {
        return tavrolin::preview::missionMapTitles(folder);
    } catch (const std::exception&) {
        return {};
    }
}

} // namespace

MissionListToolTips::MissionListToolTips(DetailsPanel& panel, tavrolin::CatalogueSession& session,
                                         QListWidget* list)
    : QObject(&panel), m_panel(panel), m_session(session), m_list(list)
{
    m_delay.setSingleShot(true);
    m_delay.setInterval(0);
    connect(&m_delay, &QTimer::timeout, this, [this] { guarded([this] { startReading(); }); });
    connect(&panel, &DetailsPanel::entryShown, this, &MissionListToolTips::refresh);
    connect(&panel, &DetailsPanel::campaignFolderStored, this, &MissionListToolTips::refresh);
}

bool MissionListToolTips::isSettled() const
{
    return !m_reading && !m_delay.isActive();
}

void MissionListToolTips::refresh()
{
    // Starting an active timer restarts it, so several signals in one turn lead to one read.
    m_delay.start();
}

void MissionListToolTips::startReading()
{
    // Counted up even if no folder follows, so that a read still running becomes outdated: its 4
    // no longer equals 5.
    const quint64 request = ++m_request;
    QListWidget* list = m_list;
    // Cleared at once, or the previous campaign's titles would stay visible during the read.
    for (int row = 0; row < list->count(); ++row)
        list->item(row)->setToolTip(QString());
    tavrolin::CatalogueNode* node = nullptr;
    if (m_panel.showsEntry())
        tavrolin::findPlace(m_session.tree(), m_panel.shownEntry(), node);
    const std::string folder = node ? m_session.folderOfOrEmpty(*node) : std::string();
    if (folder.empty()) {
        m_reading = false;
        emit updated();
        return;
    }

    m_reading = true;
    auto* watcher = new QFutureWatcher<Titles>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, request] {
        // Stands before the check so that outdated watchers are released too; deferred because the
        // watcher is still emitting.
        watcher->deleteLater();
        // Another selection asked meanwhile: its own answer is on the way.
        if (request != m_request)
            return;
        m_reading = false;
        const Titles titles = watcher->result();
        QListWidget* list = m_list;
        // Bounded by both sides, as the list may have more or fewer rows than the ten titles.
        for (int row = 0; row < list->count() && row < static_cast<int>(titles.size()); ++row) {
            const auto& title = titles[static_cast<size_t>(row)];
            list->item(row)->setToolTip(title && !title->empty()
                                            ? QStringLiteral("Mission %1: %2")
                                                  .arg(row + 1)
                                                  .arg(QString::fromStdString(*title))
                                            : QString());
        }
        emit updated();
    });
    // Set after connect(), so that even a read that ends at once is noticed.
    watcher->setFuture(QtConcurrent::run(readTitles, folder));
}
