// The commands that add, rename and delete catalogue nodes.
#include "base/Errors.h"
#include "catalogue/CatalogueNode.h"
#include "catalogue/NodePlace.h"
#include "fingerprint/NodeFolders.h"
#include "install/FileSystem.h"
#include "ui/Forms.h"
#include "ui/HandlerGuard.h"
#include "ui/InPlaceEditorGuard.h"
#include "ui/MessageDialog.h"
#include "ui/NodeKeyClashTexts.h"
#include "ui/Unit1.h"
#include "ui/Unit3.h"
#include "ui/Unit5.h"
#include "ui/widgets/TreeItemHitTest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QTimer>
#include <exception>
#include <utility>

using tavrolin::CatalogueNode;

void TForm1::setUpCatalogueEditing()
{
    m_inPlaceEditors = new InPlaceEditorGuard(TreeView1);
    m_model->setEditCheck([this](CatalogueNode* node, const QString& newText) {
        return renameKeepsKeysApart(*node, newText);
    });
}

bool TForm1::renameKeepsKeysApart(const CatalogueNode& node, const QString& newText)
{
    const std::string refusal = m_session->renameProblem(node, newText.toStdString());
    if (refusal.empty())
        return true;
    // Told once the editor has closed: a dialog that takes the focus from a closing editor
    // would have the edit accepted a second time.
    QTimer::singleShot(0, this, [text = QString::fromStdString(refusal)] {
        guarded([&] { MessageDialog::show(text, MessageDialog::Kind::Error, MessageDialog::Ok); });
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
    // However it ends, the keyboard goes back to the tree once its questions are answered.
    struct FocusBackToTheTree {
        TForm1& form;
        ~FocusBackToTheTree()
        {
            form.activateWindow();
            form.TreeView1->setFocus();
        }
    } focusBack{*this};
    const CatalogueNode* asked = selectedNode();
    const QString question =
        asked ? QStringLiteral("Gewählten Knoten \"%1\" wirklich löschen?")
                    .arg(NodeKeyClashTexts::entryName(*asked))
              : QStringLiteral("Gewählten Knoten wirklich löschen?");
    if (MessageDialog::show(question, MessageDialog::Kind::Confirmation,
                            MessageDialog::Yes | MessageDialog::No) != MessageDialog::ResultYes)
        return;
    // Renames still waiting for Timer1 are saved and move their keys now, while every node
    // stands where it stood when its edit was accepted; the deleted node's key is then found
    // under its present text. A key move that fails is reported as Timer1 would have reported
    // it; it concerns another node, so the delete goes on.
    guarded([&] { finishPendingRenames(); });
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
    // A campaign that an import unpacked into the catalogue folder may take its folder along to
    // the wastebasket; unless the user says so, the folder stays.
    const QString ownFolder = unpackedFolderOf(*node);
    const bool toTrash =
        !ownFolder.isEmpty() &&
        MessageDialog::show(QStringLiteral("Der Ordner \"%1\" wurde beim Hinzufügen der Kampagne "
                                           "entpackt, und kein anderer Eintrag verwendet ihn. "
                                           "Soll er auch in den Papierkorb verschoben werden?")
                                .arg(QDir::toNativeSeparators(ownFolder)),
                            MessageDialog::Kind::Confirmation, MessageDialog::Yes | MessageDialog::No,
                            MessageDialog::No) == MessageDialog::ResultYes;
    // The session renumbers the later siblings' keys with the delete, and makes it on the file
    // as another program may have left it, where the entry still stands there.
    if (!tellEditResult(m_session->removeEntry(tavrolin::placeOf(node))))
        return;
    // Never deleted for good: where the desktop has no wastebasket, the folder stays.
    if (toTrash && !QFile::moveToTrash(ownFolder))
        MessageDialog::show(QStringLiteral("Der Ordner \"%1\" konnte nicht in den Papierkorb "
                                           "verschoben werden. Er bleibt erhalten.")
                                .arg(QDir::toNativeSeparators(ownFolder)),
                            MessageDialog::Kind::Warning, MessageDialog::Ok);
}

QString TForm1::unpackedFolderOf(const CatalogueNode& node) const
{
    const std::string stored = m_session->folderOfOrEmpty(node);
    if (stored.empty())
        return {};
    const auto cleaned = [](const std::string& path) {
        return QDir::cleanPath(QFileInfo(QString::fromStdString(path)).absoluteFilePath());
    };
    const QString folder = cleaned(stored);
    const QString campaigns = cleaned(tavrolin::install::resolvePath(
        tavrolin::install::joinPath(catalogueDirectory(), "\\Kampagnen")));
    if (QFileInfo(folder).path() != campaigns || !QFileInfo(folder).isDir() ||
        QFileInfo(folder).isSymLink())
        return {};
    // Another entry that shows this folder, or one inside it, keeps it.
    for (const auto& other : tavrolin::fingerprint::nodeFolders(*m_session)) {
        if (other.node == &node)
            continue;
        const QString used = cleaned(other.folder);
        if (used == folder || used.startsWith(folder + QLatin1Char('/')) ||
            folder.startsWith(used + QLatin1Char('/')))
            return {};
    }
    return folder;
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

void TForm1::TreeView1Edited(CatalogueNode* node, const QString& newText)
{
    // The tree shows the text at once; the key and the file follow when Timer1 fires, or
    // before any other command changes the catalogue. The edit check refused what the session
    // would refuse.
    const std::string refusal = m_session->beginRename(*node, newText.toStdString());
    if (!refusal.empty())
        throw tavrolin::Error(refusal);
    // A second edit within the delay does not postpone the first one's work.
    if (!Timer1->isActive())
        Timer1->start();
}

void TForm1::Timer1Timer()
{
    Timer1->stop();
    tellEditResult(m_session->finishPendingRenames());
}

void TForm1::finishPendingRenames()
{
    Timer1->stop();
    if (m_session->hasPendingRenames())
        tellEditResult(m_session->finishPendingRenames());
}
