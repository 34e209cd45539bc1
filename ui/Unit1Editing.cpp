// The commands that add, rename and delete catalogue nodes.
#include "base/Errors.h"
#include "catalogue/CatalogueNode.h"
#include "catalogue/NodeKey.h"
#include "catalogue/NodeKeyClash.h"
#include "catalogue/NodeKeyMoves.h"
#include "store/SettingsAccessor.h"
#include "ui/Forms.h"
#include "ui/HandlerGuard.h"
#include "ui/InPlaceEditorGuard.h"
#include "ui/MessageDialog.h"
#include "ui/NodeKeyClashTexts.h"
#include "ui/Unit1.h"
#include "ui/Unit3.h"
#include "ui/Unit5.h"
#include "ui/widgets/TreeItemHitTest.h"

#include <QItemSelectionModel>
#include <QLineEdit>
#include <QTimer>
#include <utility>

using tavrolin::CatalogueNode;

namespace {

// Moves the node key of each renamed leaf from the name it had before its edit to the name of
// its present text, in the order of the edits. A node deleted meanwhile is skipped; a node with
// children keeps no key of its own that would follow a rename.
void moveKeysOfRenamedNodes(const std::vector<PendingRename>& renames)
{
    for (const PendingRename& rename : renames) {
        const CatalogueNode* node = CatalogueModel::nodeAt(rename.node);
        if (!node || node->hasChildren())
            continue;
        tavrolin::SettingsAccessor registry;
        tavrolin::node_keys::moveAfterRename(registry, rename.oldNodeKey, tavrolin::nodeKey(*node));
    }
}

} // namespace

void TForm1::setUpCatalogueEditing()
{
    m_inPlaceEditors = new InPlaceEditorGuard(TreeView1);
    m_model->setEditCheck([this](CatalogueNode* node, const QString& newText) {
        return renameKeepsKeysApart(*node, newText);
    });
}

bool TForm1::renameKeepsKeysApart(const CatalogueNode& node, const QString& newText)
{
    const CatalogueNode* other =
        tavrolin::nodeWithKey(m_catalogue, newText.toStdString(), node.level(), node.index(), &node);
    if (!other)
        return true;
    // Told once the editor has closed: a dialog that takes the focus from a closing editor
    // would have the edit accepted a second time.
    const QString refusal = NodeKeyClashTexts::refusal(newText, *other);
    QTimer::singleShot(0, this, [refusal] {
        guarded([&] {
            MessageDialog::show(refusal, MessageDialog::Kind::Error, MessageDialog::Ok);
        });
    });
    return false;
}

void TForm1::NeuerHauptknoten1Click()
{
    HauptItem->exec();
}

void TForm1::NeuerUnterknoten1Click()
{
    UnterItem->exec();
}

void TForm1::GewhltenKnotenbearbeiten1Click()
{
    CatalogueNode* node = selectedNode();
    if (!node)
        throw tavrolin::Error("Kein Knoten ausgewählt!");
    // Pressed again during the edit: the edit goes on.
    if (QLineEdit* editor = m_inPlaceEditors->openEditor()) {
        editor->setFocus();
        return;
    }
    // The editor opens on the label where the user can see it, also when it lay scrolled away.
    const QModelIndex index = m_model->indexOf(node);
    TreeView1->scrollTo(index);
    TreeView1->edit(index);
}

void TForm1::GewhltenKnotenlschen1Click()
{
    if (MessageDialog::show(QStringLiteral("Gewählten Knoten wirklich löschen?"),
                            MessageDialog::Kind::Confirmation,
                            MessageDialog::Yes | MessageDialog::No) != MessageDialog::ResultYes)
        return;
    CatalogueNode* node = selectedNode();
    if (!node) {
        MessageDialog::show(QStringLiteral("Kein Knoten ausgewählt!"), MessageDialog::Kind::Error,
                            MessageDialog::Ok);
        return;
    }
    if (node->hasChildren()) {
        MessageDialog::show(
            QStringLiteral("Der gewählte Knoten enthält untergeordnete Elemente, die eventuell "
                           "Daten von Kampagnen enthalten. Er kann nicht gelöscht werden!"),
            MessageDialog::Kind::Error, MessageDialog::Ok);
        return;
    }
    // Renames still waiting for Timer1 move their keys now, while every node stands where it
    // stood when its edit was accepted; the deleted node's key is then found under its present
    // text. Timer1 still saves the catalogue when it fires. A key move that fails is reported as
    // Timer1 would have reported it; it concerns another node, so the delete goes on.
    const std::vector<PendingRename> renames = std::exchange(m_pendingRenames, {});
    guarded([&] { moveKeysOfRenamedNodes(renames); });
    {
        tavrolin::SettingsAccessor registry;
        tavrolin::node_keys::removeBeforeDeletion(registry, *node);
    }
    m_catalogue.remove(node);
    saveCatalogue();
}

void TForm1::TreeView1MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers, const QPoint& pos)
{
    if (button != Qt::RightButton)
        return;
    // The context menu that opens next acts on this selection.
    const QModelIndex hit = itemOnLabelAt(*TreeView1, pos);
    if (hit.isValid())
        TreeView1->selectionModel()->setCurrentIndex(hit, QItemSelectionModel::ClearAndSelect);
    else
        clearSelection();
}

void TForm1::TreeView1Edited(CatalogueNode* node, const QString&)
{
    // The node still bears its text from before the edit, and so its key's name.
    m_pendingRenames.push_back(
        {QPersistentModelIndex(m_model->indexOf(node)), tavrolin::nodeKey(*node)});
    // A second edit within the delay does not postpone the first one's work.
    if (!Timer1->isActive())
        Timer1->start();
}

void TForm1::Timer1Timer()
{
    Timer1->stop();
    // Taken before anything can fail, so that no edit is handled twice.
    const std::vector<PendingRename> renames = std::exchange(m_pendingRenames, {});
    saveCatalogue();
    moveKeysOfRenamedNodes(renames);
}
