// The original game back in one step, and a campaign's folder at hand: "&Original
// wiederherstellen" and "Ordner &öffnen".
#include "catalogue/CatalogueNode.h"
#include "install/FileSystem.h"
#include "ui/CatalogueAnnouncements.h"
#include "ui/DetailsPanel.h"
#include "ui/HandlerGuard.h"
#include "ui/InstalledCampaignMarker.h"
#include "ui/MessageDialog.h"
#include "ui/NodeKeyClashTexts.h"
#include "ui/OriginalGame.h"
#include "ui/Unit1.h"
#include "ui/UrlOpener.h"

#include <QDir>
#include <QTimer>
#include <QUrl>

using tavrolin::CatalogueNode;

namespace {

// The action in the menu right after the given one; nullptr when it is the last.
QAction* actionAfter(const QMenu* menu, const QAction* action)
{
    const QList<QAction*> actions = menu->actions();
    const qsizetype at = actions.indexOf(const_cast<QAction*>(action));
    return at >= 0 && at + 1 < actions.size() ? actions[at + 1] : nullptr;
}

} // namespace

void TForm1::setUpOriginalAndFolder()
{
    // In "&Datei" right after the install, as it is one.
    OriginalWiederherstellen1 = new QAction(QStringLiteral("&Original wiederherstellen"), this);
    OriginalWiederherstellen1->setIconText(OriginalWiederherstellen1->text());
    OriginalWiederherstellen1->setEnabled(false);
    Kampagne1->insertAction(actionAfter(Kampagne1, Installieren1), OriginalWiederherstellen1);
    // Its tool tip says why it is disabled.
    Kampagne1->setToolTipsVisible(true);

    // After the preview, in "&Datei" and in the tree's context menu.
    OrdnerOeffnen1 = new QAction(QStringLiteral("Ordner &öffnen"), this);
    OrdnerOeffnen1->setIconText(OrdnerOeffnen1->text());
    OrdnerOeffnen1->setEnabled(false);
    Kampagne1->insertAction(actionAfter(Kampagne1, Kampagnenvorschau1), OrdnerOeffnen1);
    PopupMenu1->insertAction(actionAfter(PopupMenu1, Kampagnenvorschau1), OrdnerOeffnen1);

    connect(OriginalWiederherstellen1, &QAction::triggered, this,
            [this] { guarded([this] { OriginalWiederherstellen1Click(); }); });
    connect(OrdnerOeffnen1, &QAction::triggered, this,
            [this] { guarded([this] { OrdnerOeffnen1Click(); }); });

    // Both follow the catalogue, its folders, the marked campaign and the entry shown.
    connect(m_announcements, &CatalogueAnnouncements::reloaded, this,
            &TForm1::queueOriginalAndFolderFollow);
    connect(m_announcements, &CatalogueAnnouncements::edited, this,
            &TForm1::queueOriginalAndFolderFollow);
    connect(m_announcements, &CatalogueAnnouncements::entryFolderStored, this,
            &TForm1::queueOriginalAndFolderFollow);
    connect(m_installedMarker.get(), &InstalledCampaignMarker::updated, this,
            &TForm1::queueOriginalAndFolderFollow);
    connect(m_details, &DetailsPanel::entryShown, this, &TForm1::queueOriginalAndFolderFollow);
}

void TForm1::queueOriginalAndFolderFollow()
{
    if (m_originalAndFolderFollowQueued)
        return;
    m_originalAndFolderFollowQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_originalAndFolderFollowQueued = false;
        guarded([this] { followOriginalAndFolder(); });
    });
}

void TForm1::followOriginalAndFolder()
{
    const CatalogueNode* selected = selectedNode();
    OrdnerOeffnen1->setEnabled(selected && !m_session->folderOfOrEmpty(*selected).empty());

    const CatalogueNode* original = m_session->originalBackup();
    const CatalogueNode* installed =
        OriginalGame::installedOriginal(*m_session, *m_installedMarker);
    QString why;
    if (!original) {
        why =
            QStringLiteral("Es gibt kein Backup der Originaldateien des Spiels. Es entsteht, wenn "
                           "Sie eine Kampagne mit Backup installieren, während keine Kampagne "
                           "des Katalogs im Spiel ist.");
    } else if (installed) {
        why = QStringLiteral("Das Spiel enthält seine Originaldateien bereits (\"%1\").")
                  .arg(NodeKeyClashTexts::entryName(*installed));
    } else {
        const auto record = m_session->backupRecordOf(*original);
        why = QStringLiteral("Installiert \"%1\", das Backup der Originaldateien vom %2 Uhr.")
                  .arg(NodeKeyClashTexts::entryName(*original),
                       record ? OriginalGame::madeAtText(*record) : QString());
    }
    OriginalWiederherstellen1->setEnabled(original && !installed);
    OriginalWiederherstellen1->setToolTip(why);
    OriginalWiederherstellen1->setStatusTip(why);
}

void TForm1::OriginalWiederherstellen1Click()
{
    // A rename waiting to be saved could otherwise be lost to the install's edit; one that fails
    // concerns another entry: reported, and the restore goes on.
    guarded([this] { finishPendingRenames(); });
    followOriginalAndFolder();
    if (!OriginalWiederherstellen1->isEnabled())
        return;
    CatalogueNode* original = m_session->originalBackup();
    if (!original)
        return;
    // The same way as choosing the backup and installing it, with all its files.
    setSelectedNode(original);
    refreshDetailsPanel(false);
    m_details->chooseWholeCampaign();
    Installieren1Click();
}

void TForm1::OrdnerOeffnen1Click()
{
    const CatalogueNode* node = selectedNode();
    if (!node)
        return;
    const std::string folder = m_session->folderOf(*node);
    if (folder.empty())
        return;
    // As the install finds it: "~" for the home folder, and the names in any letter case.
    namespace install = tavrolin::install;
    const std::string path = install::resolvePath(install::joinPath(folder, ""));
    if (!install::folderExists(path)) {
        MessageDialog::show(
            QStringLiteral("Das Verzeichnis \"%1\" des Eintrags \"%2\" gibt es "
                           "nicht mehr. Bitte wählen Sie es neu und speichern "
                           "Sie es!")
                .arg(QString::fromStdString(folder), NodeKeyClashTexts::entryName(*node)),
            MessageDialog::Kind::Warning, MessageDialog::Ok);
        return;
    }
    const QUrl url = QUrl::fromLocalFile(QDir::fromNativeSeparators(QString::fromStdString(path)));
    if (!UrlOpener::open(url))
        MessageDialog::show(QStringLiteral("Das Verzeichnis \"%1\" konnte nicht geöffnet werden: "
                                           "Es ist kein Dateimanager bekannt.")
                                .arg(QString::fromStdString(path)),
                            MessageDialog::Kind::Warning, MessageDialog::Ok);
}
