// The details panel follows the selected node; the commands that act on what it shows follow it.
#include "base/Errors.h"
#include "catalogue/CatalogueNode.h"
#include "ui/DetailsPanel.h"
#include "ui/Forms.h"
#include "ui/HandlerGuard.h"
#include "ui/MessageDialog.h"
#include "ui/Unit1.h"
#include "ui/Unit6.h"

#include <QGroupBox>
#include <QItemSelectionModel>
#include <QTimer>

namespace {

// A caption shows "&" as the underlined letter's mark; doubled it shows as itself.
QString asCaptionText(QString text)
{
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

} // namespace

void TForm1::setUpDetailsPanel()
{
    // The panel shows the selected node whatever changed the selection: a click, a key, a
    // right click, or a command (an install selecting its backup, a delete, an import). It
    // follows once the handler that changed it is done, so that no command sees the panel
    // change under its feet.
    QItemSelectionModel* selection = TreeView1->selectionModel();
    connect(selection, &QItemSelectionModel::selectionChanged, this, &TForm1::queuePanelFollow);
    connect(selection, &QItemSelectionModel::currentChanged, this, &TForm1::queuePanelFollow);
    // A catalogue loaded anew forgets the selection without a word.
    connect(m_model.get(), &QAbstractItemModel::modelReset, this, &TForm1::queuePanelFollow);
}

void TForm1::queuePanelFollow()
{
    if (m_panelFollowQueued)
        return;
    m_panelFollowQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_panelFollowQueued = false;
        guarded([this] { followSelection(); });
    });
}

bool TForm1::panelShowsSelection() const
{
    const tavrolin::CatalogueNode* node = selectedNode();
    if (!node)
        return !m_panelShowsNode;
    return m_panelShowsNode && m_panelNode == m_model->indexOf(node);
}

void TForm1::followSelection()
{
    if (!panelShowsSelection())
        refreshDetailsPanel(false);
}

// The panel follows a click of the primary mouse button into the tree: a configured campaign
// shows its stored folder and the install options as the user left them; anything else disables
// the options and resets the mission choice.
void TForm1::TreeView1Click()
{
    refreshDetailsPanel(true);
}

void TForm1::refreshDetailsPanel(bool askForFolder)
{
    tavrolin::CatalogueNode* node = selectedNode();
    m_panelNode = QPersistentModelIndex(m_model->indexOf(node));
    m_panelShowsNode = node != nullptr;
    m_details->showEntry(node, askForFolder);
}

void TForm1::followPanelCommands()
{
    Installieren1->setEnabled(m_details->installable());
    S2Verzeichnisfestlegen1->setEnabled(m_details->gameFolderChoosable());
    ToolButton5->bindTo(Installieren1);
    ToolButton6->bindTo(S2Verzeichnisfestlegen1);
}

void TForm1::noteSetAsideKeys(const tavrolin::EditResult& result)
{
    m_details->noteSetAsideKeys(result);
    queuePanelFollow();
    // The panel names them when it shows that entry next, also when it shows it now.
    m_panelShowsNode = false;
}

void TForm1::ToolButton9Click()
{
    // A selection changed a moment ago: the field belongs to the node shown before, not to the
    // one selected now. The panel catches up, and the user sees what a save would store.
    if (!panelShowsSelection()) {
        refreshDetailsPanel(false);
        return;
    }
    m_details->storeCampaignFolder();
}

void TForm1::Installieren1Click()
{
    // The install saves the catalogue: no rename waits to be saved after it. A rename's key move
    // that fails concerns another node: reported, and the install goes on.
    guarded([this] { finishPendingRenames(); });
    // The install takes what the panel shows, so the panel must show the selected node.
    followSelection();
    if (!Installieren1->isEnabled())
        return;
    const tavrolin::CatalogueNode* node = selectedNode();
    if (!node) {
        MessageDialog::show(QStringLiteral("Kein Knoten ausgewählt!"), MessageDialog::Kind::Error,
                            MessageDialog::Ok);
        return;
    }
    Form6->GroupBox1->setTitle(QStringLiteral("Installation von \"") +
                               asCaptionText(QString::fromStdString(node->text())) +
                               QStringLiteral("\":"));
    if (!m_details->usesRegistryGameFolder() && m_details->otherGameFolder().isEmpty()) {
        MessageDialog::show(QStringLiteral("Sie haben kein alternatives S2-Verzeichnis angegeben!"),
                            MessageDialog::Kind::Warning, MessageDialog::Ok);
        throw tavrolin::SilentAbort();
    }
    // The dialog settles the game folder as it opens; its modal result tells nothing.
    const QPersistentModelIndex installed(m_model->indexOf(node));
    Form6->exec();
    // An install with backup selects its new node: the panel shows that node as it is now.
    if (!installed.isValid() || installed != m_model->indexOf(selectedNode()))
        refreshDetailsPanel(false);
}

MissionListToolTips* TForm1::missionToolTips() const
{
    return m_details->missionToolTips();
}
