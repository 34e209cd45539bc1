#pragma once

#include <QTreeView>

// The catalogue tree control: one column without header, as wide as the tree, so that a long
// name ends in "…" and its tool tip gives it whole; indent 19, expand buttons with connecting
// lines also at the top level, hot tracking, the selection visible without the focus, no other
// tool tips than those and the model's, labels editable in place by a click on the selected
// node's label, nodes dragged within the tree to move them. A collapse that hides the selected
// node selects the collapsed node instead, so that commands never act on a node the user cannot
// see.
class CatalogueTreeView : public QTreeView {
    Q_OBJECT
public:
    explicit CatalogueTreeView(QWidget* parent = nullptr);
    using QTreeView::edit;

    // Whether the node's name is cut short with "…" at the tree's edge.
    bool isElided(const QModelIndex& index) const;
    // The tool tip of the point (viewport coordinates): the whole name of a node whose name is
    // cut short, then the model's tool tip; empty for none.
    QString toolTipAt(const QPoint& pos) const;

signals:
    // The primary mouse button was released in the tree, wherever it was pressed on it.
    void primaryClicked();
    // A mouse button went down; pos is in viewport coordinates, as indexAt() takes them. A
    // secondary-button press changes nothing by itself: the receiver decides the selection.
    void mousePressed(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, const QPoint& pos);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;

private:
    void selectInsteadOfHiddenSelection(const QModelIndex& collapsed);
};
