#include "ui/CatalogueTreeView.h"

#include "ui/widgets/TreeItemHitTest.h"

#include <QHeaderView>
#include <QHelpEvent>
#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QStyledItemDelegate>
#include <QToolTip>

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
    // The column is as wide as the tree: a long name ends in "…", and its tool tip gives it
    // whole.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTextElideMode(Qt::ElideRight);
    header()->setStretchLastSection(true);
    // Nodes are dragged within the tree to move them; the model decides what a drop means.
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::InternalMove);
    setDefaultDropAction(Qt::MoveAction);
    setDropIndicatorShown(true);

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

bool CatalogueTreeView::isElided(const QModelIndex& index) const
{
    if (!index.isValid())
        return false;
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = visualRect(index);
    return itemDelegateForIndex(index)->sizeHint(option, index).width() > option.rect.width();
}

QString CatalogueTreeView::toolTipAt(const QPoint& pos) const
{
    const QModelIndex index = indexAt(pos);
    QString tip = index.data(Qt::ToolTipRole).toString();
    if (isElided(index)) {
        const QString name = index.data(Qt::DisplayRole).toString();
        tip = tip.isEmpty() ? name : name + QLatin1Char('\n') + tip;
    }
    return tip;
}

bool CatalogueTreeView::viewportEvent(QEvent* event)
{
    // Tool tips give the whole name of a node cut short with "…", and what the model tells of a
    // node; nothing else.
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QString tip = toolTipAt(help->pos());
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, viewport(),
                               visualRect(indexAt(help->pos())));
        return true;
    }
    return QTreeView::viewportEvent(event);
}
