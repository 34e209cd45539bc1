#include "ui/CatalogueTreeView.h"

#include "ui/widgets/TreeItemHitTest.h"

#include <QHeaderView>
#include <QHelpEvent>
#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QStyledItemDelegate>

namespace {

// Hot tracking: the text under the mouse is drawn underlined in the link colour.
class HotTrackDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        if ((option->state & QStyle::State_MouseOver) &&
            !(option->state & QStyle::State_Selected)) {
            option->font.setUnderline(true);
            // The palette's own link colour: blue on a light desktop, and one that stays
            // readable on a dark one.
            option->palette.setColor(QPalette::Text, option->palette.color(QPalette::Link));
        }
    }
};

} // namespace

CatalogueTreeView::CatalogueTreeView(QWidget* parent) : QTreeView(parent)
{
    setHeaderHidden(true);
    setIndentation(19);
    setRootIsDecorated(true);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::SelectedClicked);
    setContextMenuPolicy(Qt::CustomContextMenu);
    setItemDelegate(new HotTrackDelegate(this));
    setMouseTracking(true);
    viewport()->setAttribute(Qt::WA_Hover);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(QHeaderView::ResizeToContents);

    // The selection keeps its colours when the tree loses the focus.
    QPalette colours = palette();
    for (const QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText})
        colours.setColor(QPalette::Inactive, role, colours.color(QPalette::Active, role));
    setPalette(colours);

    connect(this, &QTreeView::collapsed, this, &CatalogueTreeView::selectInsteadOfHiddenSelection);
}

void CatalogueTreeView::selectInsteadOfHiddenSelection(const QModelIndex& collapsed)
{
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    if (selected.isEmpty())
        return;
    for (QModelIndex above = selected.first().parent(); above.isValid(); above = above.parent()) {
        if (above == collapsed) {
            selectionModel()->setCurrentIndex(collapsed, QItemSelectionModel::ClearAndSelect);
            return;
        }
    }
}

bool CatalogueTreeView::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    // A click on the selected node edits its text only where the label is, not in the empty
    // rest of its row.
    if (trigger == SelectedClicked && event && event->type() == QEvent::MouseButtonRelease) {
        const QPoint pos = static_cast<QMouseEvent*>(event)->position().toPoint();
        if (itemOnLabelAt(*this, pos) != index)
            return false;
    }
    return QTreeView::edit(index, trigger, event);
}

void CatalogueTreeView::mousePressEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    if (event->button() == Qt::RightButton) {
        emit mousePressed(event->button(), event->modifiers(), pos);
        event->accept();
        return;
    }
    QTreeView::mousePressEvent(event);
    emit mousePressed(event->button(), event->modifiers(), pos);
}

void CatalogueTreeView::mouseReleaseEvent(QMouseEvent* event)
{
    QTreeView::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton)
        emit primaryClicked();
}

bool CatalogueTreeView::viewportEvent(QEvent* event)
{
    // No tool tips for texts cut off at the edge; only those the model gives a node.
    if (event->type() == QEvent::ToolTip &&
        !indexAt(static_cast<QHelpEvent*>(event)->pos()).data(Qt::ToolTipRole).isValid())
        return true;
    return QTreeView::viewportEvent(event);
}
