/*
 * Frames a button-coloured panel with two nested shaded rectangles, the outer sunken, the inner
 * raised.
 */
#include "ui/widgets/BevelPanel.h"

#include <QPainter>
#include <qdrawutil.h>

BevelPanel::BevelPanel(QWidget* parent) : QWidget(parent)
{
    // The fill comes from here, as paintEvent draws only edges.
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Button);
}

void BevelPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QPalette& colours = palette();
    qDrawShadeRect(&painter, rect(), colours, true, 1);
    qDrawShadeRect(&painter, rect().adjusted(1, 1, -1, -1), colours, false, 1);
}
