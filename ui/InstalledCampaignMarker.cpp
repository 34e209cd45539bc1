#include "ui/InstalledCampaignMarker.h"

#include "catalogue/CatalogueNode.h"
#include "fingerprint/FingerprintCache.h"
#include "install/FileSystem.h"
#include "store/RegistryBackend.h"
#include "ui/CatalogueAnnouncements.h"
#include "ui/DetailsPanel.h"
#include "ui/GameFolder.h"
#include "ui/GameFolderStatusLine.h"
#include "ui/HandlerGuard.h"
#include "ui/Unit1.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QFont>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QtConcurrent/QtConcurrentRun>
#include <exception>
#include <set>

namespace fingerprint = tavrolin::fingerprint;
using tavrolin::CatalogueNode;

namespace {

// Long enough for a copy of the 31 files to end, short enough to feel immediate.
constexpr int DiskChangeDelayMilliseconds = 300;

// A small green tick beside the node's text, with a light rim so that it stands out on the
// selection's colour too. The same picture serves the selected row: the style's own picture for
// a selected item tints it with the selection's colour, in which the tick would vanish.
QIcon installedMark()
{
    static const QIcon icon = [] {
        QPixmap picture(16, 16);
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath tick;
        tick.moveTo(3.5, 8.5);
        tick.lineTo(6.5, 11.5);
        tick.lineTo(12.5, 4.5);
        painter.setPen(QPen(QColor(255, 255, 255), 4.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPath(tick);
        painter.setPen(QPen(QColor(0, 128, 0), 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPath(tick);
        painter.end();
        QIcon mark;
        for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Selected, QIcon::Active})
            mark.addPixmap(picture, mode);
        return mark;
    }();
    return icon;
}

fingerprint::GameScanResult scanInBackground(const fingerprint::GameScanRequest& request,
                                             const std::shared_ptr<std::atomic<bool>>& stop)
{
    try {
        fingerprint::FingerprintCache cache(fingerprint::FingerprintCache::defaultFile());
        return fingerprint::scanGame(request, cache, stop.get());
    } catch (const std::exception&) {
        // Whatever went wrong, the marker has no answer, and says nothing.
        fingerprint::GameScanResult none;
        none.matches.resize(request.folders.size());
        return none;
    }
}

} // namespace

InstalledCampaignMarker::InstalledCampaignMarker(TForm1& form) : m_form(form)
{
    m_refreshDelay.setSingleShot(true);
    m_refreshDelay.setInterval(0);
    m_treeChangeDelay.setSingleShot(true);
    m_treeChangeDelay.setInterval(0);
    m_diskChangeDelay.setSingleShot(true);
    m_diskChangeDelay.setInterval(DiskChangeDelayMilliseconds);

    connect(&m_refreshDelay, &QTimer::timeout, this, [this] { guarded([this] { startScan(); }); });
    connect(&m_treeChangeDelay, &QTimer::timeout, this,
            [this] { guarded([this] { showMarks(); }); });
    connect(&m_diskChangeDelay, &QTimer::timeout, this, &InstalledCampaignMarker::refresh);
    connect(&m_scan, &QFutureWatcherBase::finished, this,
            [this] { guarded([this] { scanFinished(); }); });
    const auto diskChanged = [this] { m_diskChangeDelay.start(); };
    connect(&m_diskWatcher, &QFileSystemWatcher::fileChanged, this, diskChanged);
    connect(&m_diskWatcher, &QFileSystemWatcher::directoryChanged, this, diskChanged);

    // What the marker shows follows what decides it, whatever changed that: a folder stored
    // (by "Sp&eichern", an import or an install's backup), an edit of the catalogue (whose keys
    // moved with it), the catalogue loaded anew, the game folder choice, and the game's own
    // registry entry as the status line finds it (another copy of the game, say). The game's
    // files themselves are watched on disk.
    CatalogueAnnouncements* announcements = form.announcements();
    connect(announcements, &CatalogueAnnouncements::entryFolderStored, this,
            &InstalledCampaignMarker::refresh);
    connect(announcements, &CatalogueAnnouncements::edited, &m_treeChangeDelay,
            qOverload<>(&QTimer::start));
    connect(announcements, &CatalogueAnnouncements::reloaded, &m_treeChangeDelay,
            qOverload<>(&QTimer::start));
    connect(form.detailsPanel(), &DetailsPanel::gameFolderChoiceChanged, this,
            &InstalledCampaignMarker::refresh);
    // The marks are shown again against the game folder of now; another folder is scanned.
    connect(form.StatusBar1, &GameFolderStatusLine::updated, &m_treeChangeDelay,
            qOverload<>(&QTimer::start));

    form.catalogue().addObserver(this);
    form.catalogueModel()->setDecoration(this);
}

InstalledCampaignMarker::~InstalledCampaignMarker()
{
    m_form.catalogueModel()->setDecoration(nullptr);
    m_form.catalogue().removeObserver(this);
    if (m_stopScan)
        m_stopScan->store(true);
    // The worker holds copies only; it ends at its next file.
    m_scan.waitForFinished();
}

void InstalledCampaignMarker::refresh()
{
    m_refreshDelay.start();
}

bool InstalledCampaignMarker::isSettled() const
{
    return !m_scanning && !m_refreshDelay.isActive() && !m_treeChangeDelay.isActive() &&
           !m_diskChangeDelay.isActive();
}

QVariant InstalledCampaignMarker::nodeData(const CatalogueNode& node, int role) const
{
    const auto mark = m_marks.constFind(&node);
    if (mark == m_marks.constEnd())
        return {};
    const bool whole = mark->kind == fingerprint::GameMatch::Kind::Whole;
    switch (role) {
    case Qt::FontRole:
        if (whole) {
            QFont bold;
            bold.setBold(true);
            return bold;
        }
        break;
    case Qt::DecorationRole:
        if (whole)
            return installedMark();
        break;
    case Qt::ToolTipRole:
    case Qt::AccessibleDescriptionRole:
        return QString::fromStdString(fingerprint::describe(*mark));
    default:
        break;
    }
    return {};
}

std::vector<const CatalogueNode*> InstalledCampaignMarker::installedNodes() const
{
    std::vector<const CatalogueNode*> nodes;
    m_form.catalogue().forEachInTreeOrder([&](CatalogueNode* node) {
        const auto mark = m_marks.constFind(node);
        if (mark != m_marks.constEnd() && mark->kind == fingerprint::GameMatch::Kind::Whole)
            nodes.push_back(node);
        return true;
    });
    return nodes;
}

bool InstalledCampaignMarker::answersCurrentGame() const
{
    return m_answered && currentGameFolder() == m_answeredGameFolder;
}

std::string InstalledCampaignMarker::currentGameFolder() const
{
    try {
        return gameFolderForInstall(m_form);
    } catch (const std::exception&) {
        // A registry value that cannot be read is no game folder; the install says why.
        return {};
    }
}

std::vector<fingerprint::NodeFolder> InstalledCampaignMarker::currentNodeFolders() const
{
    return fingerprint::nodeFolders(m_form.session());
}

void InstalledCampaignMarker::startScan()
{
    if (m_scanning) {
        // The running scan answers an old question: end it and ask anew.
        m_stopScan->store(true);
        m_scanAgain = true;
        return;
    }
    m_request = {};
    m_request.gameFolder = currentGameFolder();
    std::set<std::string> seen;
    for (const fingerprint::NodeFolder& nodeFolder : currentNodeFolders())
        if (seen.insert(nodeFolder.folder).second)
            m_request.folders.push_back(nodeFolder.folder);
    watchGameFolder(m_request.gameFolder);
    m_stopScan = std::make_shared<std::atomic<bool>>(false);
    m_scanning = true;
    m_scan.setFuture(QtConcurrent::run(scanInBackground, m_request, m_stopScan));
}

void InstalledCampaignMarker::scanFinished()
{
    m_scanning = false;
    const fingerprint::GameScanResult result = m_scan.result();
    if (m_scanAgain) {
        m_scanAgain = false;
        startScan();
        return;
    }
    if (result.stopped)
        return;
    m_answered = result.answered;
    m_answeredGameFolder = m_request.gameFolder;
    m_matchByFolder.clear();
    for (size_t i = 0; i < m_request.folders.size() && i < result.matches.size(); ++i)
        m_matchByFolder[m_request.folders[i]] = result.matches[i];
    showMarks();
    emit updated();
}

void InstalledCampaignMarker::showMarks()
{
    QHash<const CatalogueNode*, fingerprint::GameMatch> marks;
    bool unanswered = false;
    if (currentGameFolder() != m_answeredGameFolder) {
        unanswered = true;
    } else if (m_answered) {
        for (const fingerprint::NodeFolder& nodeFolder : currentNodeFolders()) {
            const auto known = m_matchByFolder.find(nodeFolder.folder);
            if (known == m_matchByFolder.end())
                unanswered = true;
            else if (known->second.kind != fingerprint::GameMatch::Kind::None)
                marks.insert(nodeFolder.node, known->second);
        }
    }
    if (unanswered && !m_scanning)
        refresh();

    std::swap(m_marks, marks);
    CatalogueModel* model = m_form.catalogueModel();
    for (auto old = marks.constBegin(); old != marks.constEnd(); ++old)
        if (m_marks.value(old.key()) != old.value())
            model->decorationChanged(old.key());
    for (auto now = m_marks.constBegin(); now != m_marks.constEnd(); ++now)
        if (!marks.contains(now.key()))
            model->decorationChanged(now.key());
}

void InstalledCampaignMarker::watchGameFolder(const std::string& gameFolder)
{
    QStringList paths;
    if (!gameFolder.empty()) {
        namespace install = tavrolin::install;
        // The folders notice files that come and go, the files a copy over them.
        for (const char* folder : {"\\Data", "\\Data\\Maps", "\\Data\\Missions", "\\Data\\Txt"})
            paths << QString::fromStdString(
                install::resolvePath(install::joinPath(gameFolder, folder)));
        for (const std::string& member :
             fingerprint::memberPaths(gameFolder, fingerprint::FolderKind::Game))
            paths << QString::fromStdString(member);
    }
    const QStringList watched = m_diskWatcher.files() + m_diskWatcher.directories();
    if (!watched.isEmpty())
        m_diskWatcher.removePaths(watched);
    QStringList existing;
    for (const QString& path : paths)
        if (QFileInfo::exists(path))
            existing << path;
    if (!existing.isEmpty())
        m_diskWatcher.addPaths(existing);
}

void InstalledCampaignMarker::nodeAboutToBeAdded(CatalogueNode*, int) {}

void InstalledCampaignMarker::nodeAdded(CatalogueNode*)
{
    m_treeChangeDelay.start();
}

void InstalledCampaignMarker::nodeAboutToBeRemoved(CatalogueNode* node)
{
    // The node's address may come back with a new node before the marks are redone.
    std::vector<const CatalogueNode*> going{node};
    while (!going.empty()) {
        const CatalogueNode* next = going.back();
        going.pop_back();
        m_marks.remove(next);
        for (int child = 0; child < next->childCount(); ++child)
            going.push_back(next->child(child));
    }
}

void InstalledCampaignMarker::nodeRemoved(CatalogueNode*, int)
{
    m_treeChangeDelay.start();
}

void InstalledCampaignMarker::textChanged(CatalogueNode*)
{
    m_treeChangeDelay.start();
}

void InstalledCampaignMarker::nodeMoved(CatalogueNode*)
{
    // The keys move with the nodes once the handler is done; the marks follow then.
    m_treeChangeDelay.start();
}

void InstalledCampaignMarker::aboutToBeCleared()
{
    m_marks.clear();
}

void InstalledCampaignMarker::cleared()
{
    m_treeChangeDelay.start();
}
