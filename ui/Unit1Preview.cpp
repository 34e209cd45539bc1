// The campaign preview, opened through the "&Datei" menu or the tree's context menu.
#include "catalogue/CatalogueNode.h"
#include "ui/CampaignPreviewWindow.h"
#include "ui/CatalogueAnnouncements.h"
#include "ui/HandlerGuard.h"
#include "ui/Unit1.h"

#include <QItemSelectionModel>
#include <QTimer>

void TForm1::Kampagnenvorschau1Click()
{
    if (!m_previewWindow) {
        m_previewWindow = new CampaignPreviewWindow(this);
        // It shows the selected entry as the catalogue says it is: it follows the selection and
        // whatever the session announces (a rename, a folder stored, the file loaded anew), once
        // the handler that made the change is done.
        const auto follow = [this] {
            QTimer::singleShot(0, m_previewWindow,
                               [this] { guarded([this] { followSelectionInPreview(); }); });
        };
        QItemSelectionModel* selection = TreeView1->selectionModel();
        connect(selection, &QItemSelectionModel::currentChanged, m_previewWindow, follow);
        connect(selection, &QItemSelectionModel::selectionChanged, m_previewWindow, follow);
        connect(m_announcements, &CatalogueAnnouncements::edited, m_previewWindow, follow);
        connect(m_announcements, &CatalogueAnnouncements::reloaded, m_previewWindow, follow);
        connect(m_announcements, &CatalogueAnnouncements::entryFolderStored, m_previewWindow, follow);
    }
    const bool wasOpen = m_previewWindow->isVisible();
    m_previewWindow->show();
    m_previewWindow->raise();
    m_previewWindow->activateWindow();
    // Opening reads the campaign afresh; an open window already shows the selection.
    if (!wasOpen || m_previewWindow->campaignFolder().empty())
        m_previewWindow->showHint(QString());
    followSelectionInPreview();
}

void TForm1::followSelectionInPreview()
{
    if (!m_previewWindow || !m_previewWindow->isVisible())
        return;
    const tavrolin::CatalogueNode* node = selectedNode();
    if (!node) {
        m_previewWindow->showHint(QStringLiteral("Wählen Sie im Katalog eine Kampagne aus."));
        return;
    }
    const QString name = QString::fromStdString(node->text());
    const std::string folder = m_session->folderOfOrEmpty(*node);
    if (folder.empty()) {
        m_previewWindow->showHint(
            QStringLiteral("Für „%1“ ist kein Kampagnenverzeichnis gespeichert.").arg(name));
        return;
    }
    // Both the current node and the selection report one change.
    if (name == m_previewWindow->campaignName() && folder == m_previewWindow->campaignFolder())
        return;
    m_previewWindow->showCampaign(name, folder);
}
