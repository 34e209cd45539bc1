/*
 * Paints a button's text as an underlined link and leaves clicks and keys to QAbstractButton. Size
 * and drawing share Margin, so the text keeps clear of the focus frame.
 */
#include "ui/widgets/LinkButton.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

namespace {

// Room for the focus frame around the text.
constexpr int Margin = 2;

} // namespace

LinkButton::LinkButton(const QString& text, QWidget* parent) : QAbstractButton(parent)
{
    setText(text);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    QFont underlined = font();
    underlined.setUnderline(true);
    setFont(underlined);
}

QSize LinkButton::sizeHint() const
{
    // Text 50 pixels wide asks for 54, with the margin on both sides.
    return {fontMetrics().horizontalAdvance(text()) + 2 * Margin,
            fontMetrics().height() + 2 * Margin};
}

void LinkButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // An enabled link keeps the same colour when its window is inactive.
    const QPalette::ColorGroup group = isEnabled() ? QPalette::Normal : QPalette::Disabled;
    painter.setPen(palette().color(group, QPalette::Link));
    const QRect textRect = rect().adjusted(Margin, 0, -Margin, 0);
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
    if (hasFocus()) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        // The frame runs along the widget's edge, in the room that Margin leaves.
        option.rect = rect();
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    }
}
