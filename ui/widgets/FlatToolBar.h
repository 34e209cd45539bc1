#pragma once

#include <QFrame>

class QHBoxLayout;
class QToolButton;

// A flat tool bar: its buttons side by side from the left, no handle, no wrapping, optionally
// with etched lines along its top and bottom edges.
class FlatToolBar : public QFrame {
    Q_OBJECT
public:
    explicit FlatToolBar(QWidget* parent = nullptr);

    void addButton(QToolButton* button);
    void setEdgeLines(bool lines);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QHBoxLayout* m_layout;
    bool m_edgeLines = false;
};
