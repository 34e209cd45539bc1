// Arranging the catalogue by hand: nodes moved by the keys or by a drag, and the expanded groups
// kept across reloads and starts.
#include "base/Errors.h"
#include "catalogue/CatalogueNode.h"
#include "catalogue/NodePlace.h"
#include "store/SettingsKeys.h"
#include "ui/HandlerGuard.h"
#include "ui/InstalledCampaignMarker.h"
#include "ui/MessageDialog.h"
#include "ui/NodeKeyClashTexts.h"
#include "ui/Unit1.h"

#include <QItemSelectionModel>
#include <QTimer>
#include <exception>
#include <utility>
#include <vector>

using tavrolin::CatalogueNode;

namespace {

const QChar PathSeparator = QLatin1Char('\t');
const QChar LineSeparator = QLatin1Char('\n');

QString pathOf(const CatalogueNode& node)
{
    QStringList texts;
    for (const CatalogueNode* up = &node; up; up = up->parent())
        texts.prepend(QString::fromStdString(up->text()));
    return texts.join(PathSeparator);
}

} // namespace

void TForm1::setUpArranging()
{
    EintragNachOben1 = new QAction(QStringLiteral("Eintrag nach &oben verschieben"), this);
    EintragNachOben1->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Up));
    // "u&nten" would share its letter with "i&nstallieren" in "&Datei".
    EintragNachUnten1 = new QAction(QStringLiteral("Eintrag nach unt&en verschieben"), this);
    EintragNachUnten1->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Down));
    for (QAction* action : {EintragNachOben1, EintragNachUnten1}) {
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        // The menus show the keys beside the captions.
        action->setShortcutVisibleInContextMenu(true);
        TreeView1->addAction(action);
    }
    // In "&Datei" after the commands on the catalogue, and in the tree's context menu after
    // delete.
    Kampagne1->insertActions(N1, {EintragNachOben1, EintragNachUnten1});
    QAction* previewInPopup = Kampagnenvorschau1;
    QAction* popupSeparator = nullptr;
    for (QAction* action : PopupMenu1->actions())
        if (action->isSeparator())
            popupSeparator = action;
    PopupMenu1->insertActions(popupSeparator ? popupSeparator : previewInPopup,
                              {EintragNachOben1, EintragNachUnten1});
    connect(EintragNachOben1, &QAction::triggered, this,
            [this] { guarded([this] { EintragNachOben1Click(); }); });
    connect(EintragNachUnten1, &QAction::triggered, this,
            [this] { guarded([this] { EintragNachUnten1Click(); }); });

    // A drop is handled once the drag has ended: a message must not open inside it.
    connect(
        m_model.get(), &CatalogueModel::moveRequested, this,
        [this](const QPersistentModelIndex& node, const QPersistentModelIndex& newParent,
               int row) {
            guarded([&] {
                if (CatalogueNode* moving = CatalogueModel::nodeAt(node))
                    moveNode(moving, CatalogueModel::nodeAt(newParent), row);
            });
        },
        Qt::QueuedConnection);

    // A catalogue loaded anew (changed by another program) keeps the groups open that were.
    connect(m_model.get(), &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        if (!m_reexpandQueued)
            m_expandedBeforeReload = expandedPaths();
    });
    connect(m_model.get(), &QAbstractItemModel::modelReset, this, [this] {
        if (m_reexpandQueued)
            return;
        m_reexpandQueued = true;
        // The load that reset the model adds its nodes after the reset.
        QTimer::singleShot(0, this, [this] {
            m_reexpandQueued = false;
            expandPaths(std::exchange(m_expandedBeforeReload, {}));
            TreeView1->scrollTo(TreeView1->currentIndex());
        });
    });

    connect(m_installedMarker.get(), &InstalledCampaignMarker::updated, this,
            &TForm1::expandInstalledGroupsAtStart);
}

void TForm1::EintragNachOben1Click()
{
    moveSelectedBy(-1);
}

void TForm1::EintragNachUnten1Click()
{
    moveSelectedBy(1);
}

void TForm1::moveSelectedBy(int step)
{
    CatalogueNode* node = selectedNode();
    if (!node)
        return;
    const int row = node->index() + step;
    if (row < 0 || row >= catalogue().childCountOf(node->parent()))
        return;
    moveNode(node, node->parent(), row);
}

void TForm1::moveNode(CatalogueNode* node, CatalogueNode* newParent, int row)
{
    // Renames still waiting for Timer1 are saved first; the places of the node and its new
    // parent are taken after them, and the session finds them again, also in a catalogue that
    // another program changed meanwhile.
    const QPersistentModelIndex moving(m_model->indexOf(node));
    const QPersistentModelIndex target(m_model->indexOf(newParent));
    guarded([&] { finishPendingRenames(); });
    if (!moving.isValid() || (newParent && !target.isValid()))
        return;
    node = CatalogueModel::nodeAt(moving);
    newParent = CatalogueModel::nodeAt(target);
    if (!catalogue().canMove(node, newParent, row) ||
        (node->parent() == newParent && node->index() == row))
        return;
    // The node stays selected, in view, where it went; a refused or failed move leaves it where
    // it was.
    tellEditResult(m_session->moveEntry(tavrolin::placeOf(node), tavrolin::placeOf(newParent), row),
                   true);
}

// Expansion ----------------------------------------------------------------------------------

QStringList TForm1::expandedPaths() const
{
    QStringList paths;
    catalogue().forEachInTreeOrder([&](CatalogueNode* node) {
        if (node->hasChildren() && TreeView1->isExpanded(m_model->indexOf(node)))
            paths << pathOf(*node);
        return true;
    });
    return paths;
}

void TForm1::expandPaths(const QStringList& paths)
{
    if (paths.isEmpty())
        return;
    // Each path is followed from the top level down; every node on the way whose text matches
    // counts, as nodes may share a text.
    for (const QString& path : paths) {
        const QStringList texts = path.split(PathSeparator);
        std::vector<CatalogueNode*> level{nullptr};
        for (const QString& text : texts) {
            const std::string wanted = text.toStdString();
            std::vector<CatalogueNode*> next;
            for (CatalogueNode* parent : level) {
                const int count = catalogue().childCountOf(parent);
                for (int row = 0; row < count; ++row) {
                    CatalogueNode* child = catalogue().childOf(parent, row);
                    if (child->text() == wanted)
                        next.push_back(child);
                }
            }
            level = std::move(next);
        }
        for (CatalogueNode* found : level)
            if (found && found->hasChildren())
                TreeView1->expand(m_model->indexOf(found));
    }
}

void TForm1::saveTreeExpansion()
{
    writeWindowSetting(tavrolin::settings::ExpandedGroupsValue,
                       expandedPaths().join(LineSeparator).toStdString());
}

void TForm1::restoreTreeExpansion()
{
    const QString stored =
        QString::fromStdString(readWindowSetting(tavrolin::settings::ExpandedGroupsValue));
    expandPaths(stored.split(LineSeparator, Qt::SkipEmptyParts));
}

void TForm1::expandInstalledGroupsAtStart()
{
    if (!m_expandInstalledGroup)
        return;
    const auto installed = m_installedMarker->installedNodes();
    for (const CatalogueNode* node : installed)
        for (const CatalogueNode* up = node->parent(); up; up = up->parent())
            TreeView1->expand(m_model->indexOf(up));
    // The first answer after the start decides; an answer still awaiting a newer one does not.
    if (!installed.empty() || m_installedMarker->isSettled())
        m_expandInstalledGroup = false;
}
