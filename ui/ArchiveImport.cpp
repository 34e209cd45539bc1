#include "ui/ArchiveImport.h"

#include "archive/CampaignFolder.h"
#include "archive/CampaignName.h"
#include "archive/CampaignUnpacker.h"
#include "catalogue/CatalogueNode.h"
#include "catalogue/NodeKey.h"
#include "catalogue/NodeKeyClash.h"
#include "catalogue/NodePlace.h"
#include "fingerprint/FingerprintCache.h"
#include "fingerprint/FolderScan.h"
#include "fingerprint/NodeFolders.h"
#include "install/FileSystem.h"
#include "install/MissionFileSet.h"
#include "store/RegistryBackend.h"
#include "store/SettingsAccessor.h"
#include "store/SettingsKeys.h"
#include "ui/CatalogueModel.h"
#include "ui/HandlerGuard.h"
#include "ui/MessageDialog.h"
#include "ui/NodeKeyClashTexts.h"
#include "ui/Unit1.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QMimeData>
#include <QProgressDialog>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <atomic>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>

namespace archive = tavrolin::archive;
namespace fingerprint = tavrolin::fingerprint;

namespace {

ArchiveImport::FileChooser& fileChooser()
{
    static ArchiveImport::FileChooser chooser;
    return chooser;
}

const QString CampaignNotFound =
    QStringLiteral("Kampagne nicht gefunden! Bitte das Verzeichnis überprüfen!");

// The local files of a drag, or nothing when it carries anything else.
QStringList localPaths(const QMimeData* data)
{
    QStringList paths;
    if (!data || !data->hasUrls())
        return paths;
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile())
            return {};
        paths << url.toLocalFile();
    }
    return paths;
}

// The first of folders whose 31 mission files all equal those of campaign, compared by their
// hashes through the fingerprint cache; nothing when none does, or when the campaign has none of
// them. Stops early when stop is set.
std::optional<std::string> folderWithSameContent(const std::string& campaign,
                                                 const std::vector<std::string>& folders,
                                                 const std::atomic<bool>& stop)
{
    fingerprint::FingerprintCache cache(fingerprint::FingerprintCache::defaultFile());
    fingerprint::FolderScanner scanner(cache, &stop);
    const fingerprint::FolderFingerprint added =
        scanner.scan(campaign, fingerprint::FolderKind::Campaign);
    std::optional<std::string> found;
    if (std::any_of(added.begin(), added.end(), [](const auto& hash) { return hash.has_value(); })) {
        for (const std::string& folder : folders) {
            if (scanner.stopped())
                break;
            if (scanner.scan(folder, fingerprint::FolderKind::Campaign) == added) {
                found = folder;
                break;
            }
        }
    }
    cache.flush();
    return found;
}

QString missingFilesWarning(const std::string& name,
                            const std::vector<tavrolin::install::MissionFile>& missing)
{
    QString text = QStringLiteral("Die Kampagne \"%1\" wurde hinzugefügt, aber ihr fehlen Dateien!")
                       .arg(QString::fromStdString(name));
    QStringList missions;
    for (const int mission : archive::incompleteMissions(missing))
        missions << QString::fromStdString(
                        tavrolin::install::MissionFileSet::listEntryText(mission));
    if (!missions.isEmpty())
        text += QStringLiteral("\nUnvollständig: ") + missions.join(QStringLiteral(", ")) +
                QLatin1Char('.');
    if (archive::lacksSharedText(missing))
        text += QStringLiteral("\nEs fehlt der gemeinsame Text Ongame.ger.");
    return text;
}

} // namespace

ArchiveImport::ArchiveImport(TForm1& form) : QObject(&form), m_form(form)
{
    form.TreeView1->viewport()->setAcceptDrops(true);
    form.TreeView1->viewport()->installEventFilter(this);
}

QString ArchiveImport::fileFilter()
{
    return QStringLiteral("Kampagnen-Archive (*.zip *.7z *.rar *.tar *.tar.gz *.tgz *.tar.bz2 "
                          "*.tbz2 *.tar.xz *.txz *.tar.zst *.lha *.lzh *.cab *.exe);;"
                          "Alle Dateien (*)");
}

void ArchiveImport::setFileChooser(FileChooser chooser)
{
    fileChooser() = std::move(chooser);
}

void ArchiveImport::chooseAndAdd()
{
    const QString caption = QStringLiteral("Kampagne aus Archiv hinzufügen");
    const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    QString file;
    if (fileChooser()) {
        file = fileChooser()(&m_form, caption, downloads, fileFilter());
    } else {
        // Qt's own dialog, so that it speaks German with the program whatever the desktop's
        // language.
        file = QFileDialog::getOpenFileName(&m_form, caption, downloads, fileFilter(), nullptr,
                                            QFileDialog::DontUseNativeDialog);
    }
    if (file.isEmpty())
        return;
    const tavrolin::CatalogueNode* selected = m_form.selectedNode();
    addPaths({file}, QPersistentModelIndex(m_form.catalogueModel()->indexOf(selected)));
}

void ArchiveImport::addPaths(const QStringList& paths, const QPersistentModelIndex& target)
{
    // A rename's key move that fails concerns another node: reported, and the import goes on.
    guarded([this] { m_form.finishPendingRenames(); });
    QPersistentModelIndex group = target.isValid() ? topLevelGroupOf(target) : defaultGroup();
    // A campaign of its own at the top level is no group to put another one into.
    if (group.isValid() && isCampaign(*CatalogueModel::nodeAt(group)))
        group = defaultGroup();
    for (const QString& path : paths) {
        if (QFileInfo(path).isDir())
            addFolder(path, group);
        else
            addArchive(path, group);
    }
}

QPersistentModelIndex ArchiveImport::topLevelGroupOf(const QModelIndex& index) const
{
    QModelIndex group = index;
    while (group.isValid() && group.parent().isValid())
        group = group.parent();
    return QPersistentModelIndex(group);
}

QPersistentModelIndex ArchiveImport::defaultGroup() const
{
    const tavrolin::CatalogueTree& catalogue = m_form.catalogue();
    for (int row = 0; row < catalogue.topLevelCount(); ++row) {
        const tavrolin::CatalogueNode* node = catalogue.topLevelNode(row);
        if (node->text() == "Backups")
            continue;
        // A campaign of its own at the top level is no group.
        if (isCampaign(*node))
            continue;
        return QPersistentModelIndex(m_form.catalogueModel()->indexOf(node));
    }
    return {};
}

void ArchiveImport::addFolder(const QString& folder, const QPersistentModelIndex& group)
{
    const QString cleaned = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    if (!tavrolin::install::isCampaignDirectory(cleaned.toStdString())) {
        MessageDialog::show(CampaignNotFound, MessageDialog::Kind::Error, MessageDialog::Ok);
        return;
    }
    const std::string name = archive::safeCampaignName(QFileInfo(cleaned).fileName().toStdString());
    addCampaignNode(group, name, QDir::toNativeSeparators(cleaned).toStdString(), false);
}

void ArchiveImport::addArchive(const QString& file, const QPersistentModelIndex& group)
{
    if (m_busy) {
        MessageDialog::show(QStringLiteral("Es wird gerade ein anderes Archiv entpackt!"),
                            MessageDialog::Kind::Information, MessageDialog::Ok);
        return;
    }
    m_busy = true;
    struct BusyReset {
        bool& busy;
        ~BusyReset() { busy = false; }
    } busyReset{m_busy};

    namespace install = tavrolin::install;
    const std::string campaignsFolder =
        install::resolvePath(install::joinPath(m_form.catalogueDirectory(), "\\Kampagnen"));
    const std::string archivePath = file.toStdString();
    // The folders of the catalogue's campaigns, to find the new one among them by content.
    std::vector<std::string> knownFolders;
    for (const auto& nodeFolder : fingerprint::nodeFolders(m_form.session()))
        knownFolders.push_back(nodeFolder.folder);

    // Shared with the unpacking thread.
    std::atomic<int> phase{0};
    std::atomic<std::uint64_t> done{0};
    std::atomic<std::uint64_t> total{0};
    std::atomic<bool> cancelled{false};
    std::optional<archive::UnpackedCampaign> campaign;
    std::exception_ptr failure;
    // The folder of the catalogue whose 31 files equal the new campaign's, if any.
    std::optional<std::string> sameContent;
    std::unique_ptr<QThread> worker(QThread::create([&] {
        try {
            campaign = archive::unpackCampaign(
                archivePath, campaignsFolder, [&](const archive::UnpackProgress& progress) {
                    phase = static_cast<int>(progress.phase);
                    done = progress.done;
                    total = progress.total;
                    return !cancelled.load();
                });
            try {
                sameContent = folderWithSameContent(campaign->folder, knownFolders, cancelled);
            } catch (const std::exception&) {
                // Without an answer the campaign is added without the question.
            }
        } catch (...) {
            failure = std::current_exception();
        }
    }));

    // Shows itself only when the work takes longer than half a second. It goes when the work
    // ends: its timer to show itself would still run otherwise, and bring it up half a second
    // later over the message that follows, where it would take that message's clicks.
    auto progress = std::make_unique<QProgressDialog>(QStringLiteral("Das Archiv wird geprüft..."),
                                                      QStringLiteral("Abbrechen"), 0, 1000,
                                                      &m_form);
    progress->setWindowTitle(QStringLiteral("Kampagne aus Archiv hinzufügen"));
    progress->setWindowModality(Qt::WindowModal);
    progress->setMinimumDuration(500);
    progress->setAutoClose(false);
    progress->setAutoReset(false);
    connect(progress.get(), &QProgressDialog::canceled, progress.get(), [&] {
        cancelled = true;
        progress->setLabelText(QStringLiteral("Wird abgebrochen..."));
    });
    QTimer ticker;
    ticker.setInterval(50);
    connect(&ticker, &QTimer::timeout, progress.get(), [&] {
        if (cancelled)
            return;
        const bool unpacking =
            phase.load() == static_cast<int>(archive::UnpackProgress::Phase::Unpacking);
        const std::uint64_t all = total.load();
        const double share = all == 0 ? 0.0 : std::min(1.0, double(done.load()) / double(all));
        progress->setLabelText(unpacking ? QStringLiteral("Die Kampagne wird entpackt...")
                                         : QStringLiteral("Das Archiv wird geprüft..."));
        progress->setValue(unpacking ? 300 + int(700 * share) : int(300 * share));
    });

    QEventLoop loop;
    connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
    worker->start();
    ticker.start();
    progress->setValue(0);
    loop.exec();
    // The program is quitting, which ends every event loop: the unpacking stops and cleans up.
    if (!worker->isFinished())
        cancelled = true;
    worker->wait();
    ticker.stop();
    progress.reset();

    if (cancelled && campaign) {
        // "Abbrechen" came after the last look at it, or the program is quitting: the campaign
        // is complete but not wanted any more.
        std::error_code ignored;
        std::filesystem::remove_all(std::filesystem::u8path(campaign->folder), ignored);
        return;
    }
    if (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const archive::UnpackCancelled&) {
            return; // nothing was left behind
        } catch (const tavrolin::Error& refused) {
            MessageDialog::show(QString::fromUtf8(refused.what()), MessageDialog::Kind::Error,
                                MessageDialog::Ok);
            return;
        }
    }
    if (sameContent && !confirmSecondCopy(file, *sameContent)) {
        std::error_code ignored;
        std::filesystem::remove_all(std::filesystem::u8path(campaign->folder), ignored);
        return;
    }
    addCampaignNode(group, campaign->name, campaign->folder, true);
}

bool ArchiveImport::confirmSecondCopy(const QString& archiveFile, const std::string& folder)
{
    const tavrolin::CatalogueNode* entry = nullptr;
    for (const auto& nodeFolder : fingerprint::nodeFolders(m_form.session()))
        if (nodeFolder.folder == folder) {
            entry = nodeFolder.node;
            break;
        }
    if (!entry)
        return true; // gone from the catalogue meanwhile
    const QString question =
        QStringLiteral("Die Kampagne aus \"%1\" steht schon im Katalog: \"%2\". Soll sie "
                       "trotzdem ein zweites Mal hinzugefügt werden?")
            .arg(QFileInfo(archiveFile).fileName(), NodeKeyClashTexts::entryName(*entry));
    return MessageDialog::show(question, MessageDialog::Kind::Confirmation,
                               MessageDialog::Yes | MessageDialog::No) == MessageDialog::ResultYes;
}

void ArchiveImport::addCampaignNode(const QPersistentModelIndex& group, const std::string& name,
                                    const std::string& folder, bool removeFolderOnFailure)
{
    // The group may have gone while the archive was unpacked: then the top level takes it. The
    // entry's name is the next free one whose key no other entry has, and its folder is stored
    // with it, all or nothing.
    tavrolin::EditResult result;
    try {
        result = m_form.session().addCampaign(
            tavrolin::placeOf(group.isValid() ? CatalogueModel::nodeAt(group) : nullptr), name,
            folder);
    } catch (...) {
        // Nothing of the campaign stays when it cannot be recorded.
        if (removeFolderOnFailure) {
            std::error_code ignored;
            std::filesystem::remove_all(std::filesystem::u8path(folder), ignored);
        }
        throw;
    }
    if (!m_form.tellEditResult(result, true)) {
        if (removeFolderOnFailure) {
            std::error_code ignored;
            std::filesystem::remove_all(std::filesystem::u8path(folder), ignored);
        }
        return;
    }
    // The details panel shows the new campaign as after a click.
    m_form.TreeView1Click();

    tavrolin::CatalogueNode* node = m_form.selectedNode();
    const auto missing = archive::missingFiles(folder);
    if (!missing.empty() && node)
        MessageDialog::show(missingFilesWarning(node->text(), missing), MessageDialog::Kind::Warning,
                            MessageDialog::Ok);
}

bool ArchiveImport::isCampaign(const tavrolin::CatalogueNode& node) const
{
    return !node.hasChildren() && !m_form.session().folderOfOrEmpty(node).empty();
}

bool ArchiveImport::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (localPaths(drag->mimeData()).isEmpty() || m_busy)
            return QObject::eventFilter(watched, event);
        drag->setDropAction(Qt::CopyAction);
        drag->accept();
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        const QStringList paths = localPaths(drop->mimeData());
        if (paths.isEmpty() || m_busy)
            return QObject::eventFilter(watched, event);
        drop->setDropAction(Qt::CopyAction);
        drop->accept();
        const QPersistentModelIndex target(
            m_form.TreeView1->indexAt(drop->position().toPoint()));
        // The file manager waits for the drop to end; the work follows from the event loop.
        QTimer::singleShot(0, this, [this, paths, target] {
            guarded([&] { addPaths(paths, target); });
        });
        return true;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
