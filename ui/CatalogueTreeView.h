#pragma once

#include <QTreeView>

// The catalogue tree control: one column without header, indent 19, expand buttons with
// connecting lines also at the top level, hot tracking, the selection visible without the focus,
// no tool tips but those the model gives, labels editable in place by a click on the selected
// node's label. A collapse that hides the selected node selects the collapsed node instead, so
// that commands never act on a node the user cannot see.
class CatalogueTreeView : public QTreeView {
    Q_OBJECT
public:
    explicit CatalogueTreeView(QWidget* parent = nullptr);
    using QTreeView::edit;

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
