#pragma once

#include <QWidget>

class FlatTabBar;

// A tab control: a strip of tabs over one page area that all tabs share, so that the selected
// tab is only a setting that the owner reads. Mouse moves over the control itself (the tab strip
// and the margin around the page) are reported; whatever covers the page area gets its own.
class TabControl : public QWidget {
    Q_OBJECT
public:
    explicit TabControl(QWidget* parent = nullptr);

    FlatTabBar* tabBar() const { return m_tabBar; }
    int addTab(const QString& caption);
    int count() const;
    int currentIndex() const;
    void setCurrentIndex(int index);
    // The area below the tabs, in the control's coordinates.
    QRect pageRect() const;

signals:
    void mouseMoved();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    FlatTabBar* m_tabBar;
};
