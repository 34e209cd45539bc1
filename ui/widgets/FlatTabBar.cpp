/*
 * Sizes and paints the tabs itself, leaving selection and keyboard handling to QTabBar. Mouse
 * moves record the tab under the mouse in m_hotTab and request a repaint, and paintEvent reads it
 * to raise that tab.
 */
#include "ui/widgets/FlatTabBar.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <qdrawutil.h>

namespace {

constexpr int TabHeight = 22;
constexpr int TextPadding = 8; // each side of the caption
constexpr int Gap = 3;         // between two tabs

} // namespace

FlatTabBar::FlatTabBar(QWidget* parent) : QTabBar(parent)
{
    setDrawBase(false);
    setExpanding(false);
    setUsesScrollButtons(false);
    setElideMode(Qt::ElideNone);
    // Without tracking, moves arrive only while a button is held, and no tab would be raised on
    // hovering.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
}

QSize FlatTabBar::tabSizeHint(int index) const
{
    // The mnemonic's '&' is not drawn, so it must not count. A caption 40 pixels wide gives a tab
    // of 40 + 16 + 3 = 59 pixels.
    const QString caption = tabText(index).remove(QLatin1Char('&'));
    return {fontMetrics().horizontalAdvance(caption) + 2 * TextPadding + Gap, TabHeight};
}

void FlatTabBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QPalette& colours = palette();
    for (int index = 0; index < count(); ++index) {
        // The gap is part of the tab's rectangle but stays unpainted at its right.
        const QRect button = tabRect(index).adjusted(0, 0, -Gap, 0);
        const bool selected = index == currentIndex();
        if (selected) {
            // A pressed flat button: sunken edge over a light dither.
            painter.fillRect(button.adjusted(1, 1, -1, -1),
                             QBrush(colours.color(QPalette::Light), Qt::Dense4Pattern));
            qDrawShadePanel(&painter, button, colours, true, 1);
        } else if (index == m_hotTab && isEnabled()) {
            qDrawShadePanel(&painter, button, colours, false, 1);
        }
        // The caption moves with the pressed-in look, one pixel right and down.
        const QRect text = selected ? button.translated(1, 1) : button;
        style()->drawItemText(&painter, text, Qt::AlignCenter | Qt::TextShowMnemonic, colours,
                              isEnabled() && isTabEnabled(index), tabText(index),
                              QPalette::ButtonText);
        if (selected && hasFocus()) {
            QStyleOptionFocusRect focus;
            focus.initFrom(this);
            focus.rect = button.adjusted(3, 3, -3, -3);
            style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
        }
    }
}

void FlatTabBar::mouseMoveEvent(QMouseEvent* event)
{
    const int hot = tabAt(event->position().toPoint());
    // Repaints only when the mouse reaches another tab, not on each move.
    if (hot != m_hotTab) {
        m_hotTab = hot;
        update();
    }
    QTabBar::mouseMoveEvent(event);
}

void FlatTabBar::leaveEvent(QEvent* event)
{
    // No index equals -1, so no tab is raised.
    m_hotTab = -1;
    update();
    QTabBar::leaveEvent(event);
}
