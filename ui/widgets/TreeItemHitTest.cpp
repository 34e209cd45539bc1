#include "ui/widgets/TreeItemHitTest.h"

#include <QAbstractItemDelegate>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTreeView>
#include <algorithm>

namespace {

// The look of an item as the view draws it, enough for the delegate to measure it.
QStyleOptionViewItem itemOption(const QTreeView& view, const QModelIndex& index)
{
    QStyleOptionViewItem option;
    option.initFrom(&view);
    option.widget = &view;
    option.font = view.font();
    option.fontMetrics = view.fontMetrics();
    option.rect = view.visualRect(index);
    option.textElideMode = view.textElideMode();
    option.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    option.decorationAlignment = Qt::AlignCenter;
    option.decorationPosition = QStyleOptionViewItem::Left;
    const int iconSize = view.style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, &view);
    option.decorationSize = view.iconSize().isValid() ? view.iconSize() : QSize(iconSize, iconSize);
    return option;
}

} // namespace

QModelIndex itemOnLabelAt(const QTreeView& view, const QPoint& pos)
{
    const QModelIndex index = view.indexAt(pos);
    if (!index.isValid())
        return {};
    // The item's rectangle starts after the indent and the expand button but runs to the end of
    // the column; the label itself ends where its pictures and text end.
    QRect area = view.visualRect(index);
    if (const QAbstractItemDelegate* delegate = view.itemDelegateForIndex(index)) {
        const int width = delegate->sizeHint(itemOption(view, index), index).width();
        area.setWidth(std::min(area.width(), width));
    }
    return area.contains(pos) ? index : QModelIndex();
}
