// The details panel of the selected campaign: its folder, the install options, the missions.
#include "base/Errors.h"
#include "catalogue/CatalogueNode.h"
#include "catalogue/NodePlace.h"
#include "store/SettingsAccessor.h"
#include "store/SettingsKeys.h"
#include "ui/Forms.h"
#include "ui/HandlerGuard.h"
#include "ui/MessageDialog.h"
#include "ui/NodeKeyClashTexts.h"
#include "ui/Unit1.h"
#include "ui/Unit6.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListWidget>
#include <QTimer>

namespace {

const QString NoNodeSelected = QStringLiteral("Kein Knoten ausgewählt!");

void showError(const QString& text)
{
    MessageDialog::show(text, MessageDialog::Kind::Error, MessageDialog::Ok);
}

void showInformation(const QString& text)
{
    MessageDialog::show(text, MessageDialog::Kind::Information, MessageDialog::Ok);
}

// A caption shows "&" as the underlined letter's mark; doubled it shows as itself.
QString asCaptionText(QString text)
{
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

// Disables the panel and brings the mission choice back to its default: the box ticked, all ten
// missions marked. The game folder choice, the registry box and "&Andere:", is only disabled:
// it is the user's for every campaign, so its state and folder stay, and nothing is stored.
// With keepFolderField the campaign folder field and its chooser button stay enabled, for a
// campaign whose folder is not stored yet.
void resetDetailsPanel(TForm1& form, bool keepFolderField)
{
    form.CheckBox1->setEnabled(false);
    form.CheckBox2->setEnabled(false);
    // Raises the box's handler only when it was unchecked.
    form.CheckBox2->setChecked(true);
    form.ToolButton9->setEnabled(false);
    form.Installieren1->setEnabled(false);
    if (!keepFolderField) {
        form.Kam_Verz->setEnabled(false);
        form.Kam_Verz->clear();
        form.ToolButton8->setEnabled(false);
    }
    form.Label1->setEnabled(false);
    form.Edit2->setEnabled(false);
    form.CheckListBox1->setEnabled(false);
    form.S2Verzeichnisfestlegen1->setEnabled(false);
}

// Enables the install options of a campaign as the user left them: the mission list while
// "Komplette Kampagne" is unticked, "&Andere:" and its command while the registry box is.
void enableInstallOptions(TForm1& form)
{
    form.CheckBox1->setEnabled(true);
    form.CheckBox2->setEnabled(true);
    form.CheckListBox1->setEnabled(!form.CheckBox2->isChecked());
    const bool alternativeFolder = !form.CheckBox1->isChecked();
    form.Label1->setEnabled(alternativeFolder);
    form.Edit2->setEnabled(alternativeFolder);
    form.S2Verzeichnisfestlegen1->setEnabled(alternativeFolder);
}

// Names the other node when the selected one shares its node key with it, and with it the folder
// setting; hidden otherwise.
void showKeyClash(TForm1& form, const tavrolin::CatalogueNode* node)
{
    const tavrolin::CatalogueNode* other =
        node ? form.session().entrySharingKey(*node) : nullptr;
    if (!other) {
        form.KeyClashNotice->hide();
        form.KeyClashNotice->clear();
        form.KeyClashNotice->setToolTip(QString());
        return;
    }
    const QString notice = NodeKeyClashTexts::notice(*other);
    form.KeyClashNotice->setText(form.KeyClashNotice->fontMetrics().elidedText(
        notice, Qt::ElideMiddle, form.KeyClashNotice->width()));
    form.KeyClashNotice->setToolTip(NodeKeyClashTexts::noticeToolTip(*other));
    form.KeyClashNotice->show();
}

} // namespace

void TForm1::noteSetAsideKeys(const tavrolin::EditResult& result)
{
    QStringList kept;
    for (const auto& aside : result.setAside)
        kept << (aside.folder.empty()
                     ? QStringLiteral("\"%1\" ohne Verzeichnisangabe")
                           .arg(QString::fromStdString(aside.key))
                     : QStringLiteral("\"%1\" mit \"%2\"")
                           .arg(QString::fromStdString(aside.key),
                                QString::fromStdString(aside.folder)));
    m_setAsideNotice =
        QStringLiteral("Unter dem Schlüssel dieses Eintrags stand noch die Angabe eines früheren "
                       "Eintrags (%1). Sie wurde beiseitegelegt und gilt nicht für diesen Eintrag.")
            .arg(kept.join(QStringLiteral(", ")));
    m_setAsideEntry = result.entry;
    queuePanelFollow();
}

void TForm1::showSetAsideNotice(const tavrolin::CatalogueNode* node)
{
    if (m_setAsideNotice.isEmpty() || !node || KeyClashNotice->isVisible())
        return;
    tavrolin::CatalogueNode* entry = nullptr;
    if (!tavrolin::findPlace(catalogue(), m_setAsideEntry, entry) || entry != node)
        return;
    // Once: the next time the panel shows the entry, the notice is gone.
    const QString notice = std::exchange(m_setAsideNotice, QString());
    KeyClashNotice->setText(KeyClashNotice->fontMetrics().elidedText(
        QStringLiteral("Frühere Verzeichnisangabe beiseitegelegt"), Qt::ElideRight,
        KeyClashNotice->width()));
    KeyClashNotice->setToolTip(notice);
    KeyClashNotice->setAccessibleDescription(notice);
    KeyClashNotice->show();
}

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
    showKeyClash(*this, node);
    showSetAsideNotice(node);
    if (!node) {
        resetDetailsPanel(*this, false);
    } else {
        Kam_Verz->setEnabled(true);
        Kam_Verz->clear();
        ToolButton8->setEnabled(true);

        if (m_session->hasKey(*node)) {
            const std::string folder = m_session->folderOf(*node);
            Kam_Verz->setText(QString::fromStdString(folder));
            enableInstallOptions(*this);
            ToolButton9->setEnabled(true);
            Installieren1->setEnabled(true);
        } else {
            const bool groupNode = node->childCount() > 0 || node->level() == 0;
            if (groupNode) {
                resetDetailsPanel(*this, false);
            } else {
                if (askForFolder)
                    showInformation(QStringLiteral(
                        "Sie haben noch keine Angaben zur gewählten Kampagne gemacht!"));
                // The user can still type or choose the campaign's folder and save it.
                resetDetailsPanel(*this, true);
            }
        }
    }
    ToolButton5->bindTo(Installieren1);
    ToolButton6->bindTo(S2Verzeichnisfestlegen1);
}

void TForm1::ToolButton9Click()
{
    // A selection changed a moment ago: the field belongs to the node shown before, not to the
    // one selected now. The panel catches up, and the user sees what a save would store.
    if (!panelShowsSelection()) {
        refreshDetailsPanel(false);
        return;
    }
    if (Kam_Verz->text().isEmpty()) {
        showError(QStringLiteral("Keine Verzeichnisangabe vorhanden!"));
        return;
    }
    // A right-click beside the nodes clears the selection but leaves the button enabled.
    const tavrolin::CatalogueNode* node = selectedNode();
    if (!node) {
        showError(NoNodeSelected);
        return;
    }
    // Stored as typed; whether the folder exists is left to the install.
    if (!tellEditResult(
            m_session->storeFolder(tavrolin::placeOf(node), Kam_Verz->text().toStdString())))
        return;
    showInformation(QStringLiteral("Gespeichert!"));
    enableInstallOptions(*this);
    Installieren1->setEnabled(true);
    ToolButton5->bindTo(Installieren1);
    ToolButton6->bindTo(S2Verzeichnisfestlegen1);
}

void TForm1::Kam_VerzChange()
{
    // Emptying the field leaves the button as it is: a save then reports the missing folder.
    if (!Kam_Verz->text().isEmpty())
        ToolButton9->setEnabled(true);
}

void TForm1::CheckBox1Click()
{
    const bool alternativeFolder = !CheckBox1->isChecked();
    Label1->setEnabled(alternativeFolder);
    Edit2->setEnabled(alternativeFolder);
    S2Verzeichnisfestlegen1->setEnabled(alternativeFolder);
    ToolButton6->bindTo(S2Verzeichnisfestlegen1);
}

void TForm1::CheckBox2Click()
{
    if (!CheckBox2->isChecked()) {
        // The user starts from the marks the list has, all ten after a reset.
        CheckListBox1->setEnabled(true);
        return;
    }
    CheckListBox1->setEnabled(false);
    for (int row = 0; row < CheckListBox1->count(); ++row)
        CheckListBox1->item(row)->setCheckState(Qt::Checked);
}

void TForm1::Edit2Change()
{
    namespace settings = tavrolin::settings;
    tavrolin::SettingsAccessor registry;
    registry.openKey(settings::GameFolderKey, true);
    // The empty text too.
    registry.writeString(settings::GameFolderValue, Edit2->text().toStdString());
    registry.release();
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
        showError(NoNodeSelected);
        return;
    }
    Form6->GroupBox1->setTitle(QStringLiteral("Installation von \"") +
                               asCaptionText(QString::fromStdString(node->text())) +
                               QStringLiteral("\":"));
    if (!CheckBox1->isChecked() && Edit2->text().isEmpty()) {
        MessageDialog::show(QStringLiteral("Sie haben kein alternatives S2-Verzeichnis angegeben!"),
                            MessageDialog::Kind::Warning, MessageDialog::Ok);
        throw tavrolin::SilentAbort();
    }
    // The dialog settles the game folder as it opens; its modal result tells nothing.
    const QPersistentModelIndex installed(m_model->indexOf(node));
    Form6->exec();
    // An install with backup selects its new node, whose folder it stores only after selecting
    // it: the panel shows that node as it is now.
    if (!installed.isValid() || installed != m_model->indexOf(selectedNode()))
        refreshDetailsPanel(false);
}
