#pragma once

#include <QModelIndex>
#include <QPoint>

class QTreeView;

// The item whose picture, state picture or label lies under the point (viewport coordinates);
// the invalid index on the indent, on an expand button, right of the label and on empty space.
QModelIndex itemOnLabelAt(const QTreeView& view, const QPoint& pos);
