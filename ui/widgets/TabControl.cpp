/*
 * Places a tab strip above a page area by fixed offsets, without a layout, and passes tab calls on
 * to the strip, which holds the selection. Mouse moves over the control and over the strip both
 * end in mouseMoved.
 */
#include "ui/widgets/TabControl.h"

#include "ui/widgets/FlatTabBar.h"

#include <QEvent>
#include <QMouseEvent>

namespace {

constexpr int Margin = 4;
constexpr int TabStripTop = 2;
constexpr int PageTop = 27;

} // namespace

TabControl::TabControl(QWidget* parent) : QWidget(parent), m_tabBar(new FlatTabBar(this))
{
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Button);
    setMouseTracking(true);
    // The strip receives the mouse moves over itself, so they are picked up through a filter.
    m_tabBar->installEventFilter(this);
    m_tabBar->move(Margin, TabStripTop);
}

int TabControl::addTab(const QString& caption)
{
    const int index = m_tabBar->addTab(caption);
    // No layout sizes the strip, so it must grow with each added tab.
    m_tabBar->resize(m_tabBar->sizeHint());
    return index;
}

int TabControl::count() const
{
    return m_tabBar->count();
}

int TabControl::currentIndex() const
{
    return m_tabBar->currentIndex();
}

void TabControl::setCurrentIndex(int index)
{
    m_tabBar->setCurrentIndex(index);
}

QRect TabControl::pageRect() const
{
    // A control of 200 by 100 gives a page at (4, 27), 192 wide and 69 high.
    return QRect(Margin, PageTop, width() - 2 * Margin, height() - PageTop - Margin);
}

void TabControl::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_tabBar->resize(m_tabBar->sizeHint());
}

void TabControl::mouseMoveEvent(QMouseEvent* event)
{
    emit mouseMoved();
    QWidget::mouseMoveEvent(event);
}

bool TabControl::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_tabBar && event->type() == QEvent::MouseMove)
        emit mouseMoved();
    // The event is only observed; the base's result lets the strip still handle it.
    return QWidget::eventFilter(watched, event);
}
