/*
 * Draws its own frame over the base class's field and picks its look from the focus, mouse and
 * enabled state at each paint. Entering and leaving therefore ask for a repaint.
 */
#include "ui/widgets/FlatLineEdit.h"

#include <QPainter>
#include <qdrawutil.h>

FlatLineEdit::FlatLineEdit(QWidget* parent) : QLineEdit(parent)
{
    setFrame(false);
    setTextMargins(3, 1, 3, 1);
    QPalette colours = palette();
    colours.setColor(QPalette::Disabled, QPalette::Base, colours.color(QPalette::Button));
    setPalette(colours);
}

void FlatLineEdit::paintEvent(QPaintEvent* event)
{
    // The base paints first; the other way round its background could cover the frame.
    QLineEdit::paintEvent(event);
    QPainter painter(this);
    const QRect edge = rect();
    if (isEnabled() && (hasFocus() || underMouse())) {
        qDrawShadePanel(&painter, edge, palette(), true, 1);
        qDrawShadePanel(&painter, edge.adjusted(1, 1, -1, -1), palette(), true, 1);
    } else {
        painter.setPen(palette().color(QPalette::Mid));
        // A one-pixel outline extends one pixel beyond the rectangle's size, so it is shrunk to
        // stay inside.
        painter.drawRect(edge.adjusted(0, 0, -1, -1));
    }
}

void FlatLineEdit::enterEvent(QEnterEvent* event)
{
    QLineEdit::enterEvent(event);
    update();
}

void FlatLineEdit::leaveEvent(QEvent* event)
{
    QLineEdit::leaveEvent(event);
    update();
}
