/*
 * Lines up buttons in a horizontal layout and, when edge lines are switched on, paints an etched
 * pair of lines at top and bottom.
 */
#include "ui/widgets/FlatToolBar.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QToolButton>

FlatToolBar::FlatToolBar(QWidget* parent) : QFrame(parent), m_layout(new QHBoxLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    // The stretch stays the last layout item and takes the spare width, which keeps the buttons at
    // the left.
    m_layout->addStretch(1);
}

void FlatToolBar::addButton(QToolButton* button)
{
    button->setParent(this);
    button->setAutoRaise(true);
    // Inserted just before the stretch, after the buttons already there.
    m_layout->insertWidget(m_layout->count() - 1, button, 0, Qt::AlignVCenter);
}

void FlatToolBar::setEdgeLines(bool lines)
{
    m_edgeLines = lines;
    // Each etched edge is two pixels high; the margin keeps the buttons off it.
    const int margin = lines ? 2 : 0;
    m_layout->setContentsMargins(0, margin, 0, margin);
    update();
}

void FlatToolBar::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    if (!m_edgeLines)
        return;
    QPainter painter(this);
    const QColor shadow = palette().color(QPalette::Dark);
    const QColor light = palette().color(QPalette::Light);
    const int right = width() - 1;
    const int bottom = height() - 1;
    painter.setPen(shadow);
    painter.drawLine(0, 0, right, 0);
    // At a height of 26 the lower pair lies on rows 24 and 25.
    painter.drawLine(0, bottom - 1, right, bottom - 1);
    painter.setPen(light);
    painter.drawLine(0, 1, right, 1);
    painter.drawLine(0, bottom, right, bottom);
}
