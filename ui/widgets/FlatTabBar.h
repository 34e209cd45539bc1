#pragma once

#include <QTabBar>

// A tab strip whose tabs are drawn as flat buttons: the selected tab pressed in, the tab under
// the mouse raised, the others flat. Alt with a tab's underlined letter selects the tab.
class FlatTabBar : public QTabBar {
    Q_OBJECT
public:
    explicit FlatTabBar(QWidget* parent = nullptr);

protected:
    QSize tabSizeHint(int index) const override;
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    int m_hotTab = -1;
};
