/*
 * Draws the program's icons in code, so no image files are loaded. A picture number selects one
 * drawing function in colourPicture, and the resting and disabled looks are computed from that
 * coloured picture pixel by pixel. The public functions then combine these looks into icons:
 * toolBarIcon and menuIcon assign them to icon modes, while notHot, aktiv and inaktiv each return
 * a single look, or a null icon for a number they do not cover. The drawing functions work on a
 * grid of 16 units and leave their last pen and brush set in the painter, so each sets its own
 * before it draws.
 */
#include "ui/Pictures.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace Pictures {

namespace {

QPixmap emptyPixmap(int size = Size)
{
    QPixmap pixmap(size, size);
    // A new pixmap has undefined content; the fill clears it and gives it the transparency that
    // the icons need around their shapes.
    pixmap.fill(Qt::transparent);
    return pixmap;
}

void drawCheckMark(QPainter& painter)
{
    // The same path is drawn twice, first wide and dark, then narrow and light: 3.0 against 1.4
    // leaves a dark rim of 0.8 on either side.
    QPainterPath path;
    path.moveTo(2.5, 8.5);
    path.lineTo(6.5, 12.5);
    path.lineTo(13.5, 3.5);
    painter.setPen(QPen(QColor(0, 110, 0), 3.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(path);
    painter.setPen(QPen(QColor(60, 200, 60), 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(path);
}

void drawFolder(QPainter& painter)
{
    painter.setPen(QColor(128, 96, 0));
    painter.setBrush(QColor(230, 190, 60));
    // Coordinates ending in .5 put a line of width 1 exactly over one row or column of pixels; on
    // whole numbers, antialiasing would smear it over two.
    painter.drawRect(QRectF(1.5, 4.5, 13, 9));
    painter.drawRect(QRectF(1.5, 2.5, 5, 2));
    painter.setBrush(QColor(255, 225, 110));
    // The front's top edge lies two units to the right of its bottom edge, which makes the folder
    // look open. It is drawn last to cover the back.
    QPolygonF front;
    front << QPointF(3.5, 7.5) << QPointF(15.5, 7.5) << QPointF(13.5, 13.5) << QPointF(1.5, 13.5);
    painter.drawPolygon(front);
}

// A small tree: a node with a line to a child; the new node is marked with a star.
void drawNodes(QPainter& painter, bool child)
{
    painter.setPen(QColor(80, 80, 80));
    // The lines come before the boxes, so that the upper box hides the start of the line at y 6.
    painter.drawLine(QPointF(4.5, 6), QPointF(4.5, 12.5));
    painter.drawLine(QPointF(4.5, 12.5), QPointF(8, 12.5));
    painter.setBrush(QColor(250, 250, 250));
    painter.drawRect(QRectF(1.5, 1.5, 6, 5));
    painter.drawRect(QRectF(8.5, 10.5, 6, 4));
    // For a child the star sits on the centre of the lower box, otherwise in the free space beside
    // the upper one. It is drawn last, or the box would cover it.
    const QPointF star = child ? QPointF(11.5, 12.5) : QPointF(11.5, 4.5);
    painter.setPen(QPen(QColor(210, 40, 30), 1.6));
    painter.drawLine(star + QPointF(-3, 0), star + QPointF(3, 0));
    painter.drawLine(star + QPointF(0, -3), star + QPointF(0, 3));
    painter.setPen(QPen(QColor(230, 160, 20), 1.2));
    painter.drawLine(star + QPointF(-2, -2), star + QPointF(2, 2));
    painter.drawLine(star + QPointF(-2, 2), star + QPointF(2, -2));
}

void drawExit(QPainter& painter)
{
    painter.setPen(QColor(120, 60, 20));
    painter.setBrush(QColor(170, 100, 40));
    painter.drawRect(QRectF(2.5, 1.5, 8, 13));
    painter.setBrush(QColor(240, 200, 60));
    painter.drawEllipse(QPointF(8.5, 8.5), 0.8, 0.8);
    painter.setPen(QPen(QColor(200, 0, 0), 2.0, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(10.5, 8.5), QPointF(15, 8.5));
    painter.drawLine(QPointF(13, 6.2), QPointF(15, 8.5));
    painter.drawLine(QPointF(13, 10.8), QPointF(15, 8.5));
}

void drawMail(QPainter& painter)
{
    painter.setPen(QColor(90, 90, 120));
    painter.setBrush(QColor(255, 255, 240));
    painter.drawRect(QRectF(0.5, 3.5, 15, 10));
    painter.drawLine(QPointF(0.5, 3.5), QPointF(8, 9.5));
    painter.drawLine(QPointF(15.5, 3.5), QPointF(8, 9.5));
}

void drawGlobe(QPainter& painter)
{
    painter.setPen(QColor(20, 60, 140));
    painter.setBrush(QColor(90, 160, 230));
    painter.drawEllipse(QRectF(1.5, 1.5, 13, 13));
    painter.setBrush(QColor(60, 170, 70));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QRectF(4, 4, 4, 5));
    painter.drawEllipse(QRectF(8.5, 8.5, 4, 3));
    painter.setPen(QColor(20, 60, 140));
    // Without this the meridian's ellipse would be filled and cover the land.
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QRectF(5, 1.5, 6, 13));
    painter.drawLine(QPointF(1.5, 8), QPointF(14.5, 8));
}

// A question mark drawn as lines rather than as a font's glyph, so that it looks the same
// whatever fonts the desktop has.
void drawHelp(QPainter& painter)
{
    painter.setPen(QColor(10, 40, 130));
    painter.setBrush(QColor(40, 90, 210));
    painter.drawEllipse(QRectF(1.5, 1.5, 13, 13));
    QPainterPath hook;
    hook.moveTo(5.6, 6.2);
    hook.cubicTo(5.6, 3.6, 10.6, 3.6, 10.6, 6.0);
    hook.cubicTo(10.6, 7.8, 8.0, 7.8, 8.0, 10.0);
    // An open path is filled as if it were closed, so with a brush the hook would turn into a
    // solid patch.
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Qt::white, 1.9, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(hook);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawEllipse(QPointF(8.0, 12.3), 1.1, 1.1);
}

// A sheet with a folded corner, as the frame of the file pictures.
void drawSheet(QPainter& painter)
{
    painter.setPen(QColor(90, 90, 90));
    painter.setBrush(Qt::white);
    QPolygonF page;
    page << QPointF(2.5, 0.5) << QPointF(10.5, 0.5) << QPointF(13.5, 3.5) << QPointF(13.5, 15.5)
         << QPointF(2.5, 15.5);
    painter.drawPolygon(page);
    painter.setBrush(QColor(215, 215, 215));
    QPolygonF fold;
    fold << QPointF(10.5, 0.5) << QPointF(10.5, 3.5) << QPointF(13.5, 3.5);
    painter.drawPolygon(fold);
}

// The catalogue file: a sheet holding a small tree of nodes.
void drawFileMenu(QPainter& painter)
{
    drawSheet(painter);
    painter.setPen(QColor(40, 70, 160));
    // The branches leave the trunk at y 8.5 and 12.5, the middle heights of the two lower boxes;
    // the boxes are drawn afterwards, over the line ends.
    painter.drawLine(QPointF(5.5, 5.5), QPointF(5.5, 12.5));
    painter.drawLine(QPointF(5.5, 8.5), QPointF(8.5, 8.5));
    painter.drawLine(QPointF(5.5, 12.5), QPointF(8.5, 12.5));
    painter.setBrush(QColor(230, 190, 60));
    painter.setPen(QColor(128, 96, 0));
    painter.drawRect(QRectF(4.5, 3.5, 3, 2));
    painter.drawRect(QRectF(8.5, 7.5, 3, 2));
    painter.drawRect(QRectF(8.5, 11.5, 3, 2));
}

// The readme: a sheet of text.
void drawReadme(QPainter& painter)
{
    drawSheet(painter);
    painter.setPen(QColor(40, 40, 160));
    // The lines stand at y 3.5, 6, 8.5, 11 and 13.5 and end at x 9.5, 9.5, 11.5, 9.5 and 11.5. The
    // first is kept short because the folded corner begins at x 10.5.
    for (int line = 0; line < 5; ++line)
        painter.drawLine(QPointF(4.5, 3.5 + 2.5 * line),
                         QPointF((line == 0 ? 9.5 : 11.5) - (line % 2) * 2, 3.5 + 2.5 * line));
}

QPixmap colourPicture(int number)
{
    // Nothing is scaled here: the drawings keep their 16-unit coordinates, so another Size would
    // change the canvas but not the shapes on it.
    QPixmap pixmap = emptyPixmap();
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // The numbers are the ones callers pass in, and notHot and inaktiv limit their ranges by them,
    // so reordering the cases means changing those as well. An unknown number gives a fully
    // transparent picture.
    switch (number) {
    case 0:
        drawCheckMark(painter);
        break;
    case 1:
        drawFolder(painter);
        break;
    case 2:
        drawNodes(painter, false);
        break;
    case 3:
        drawNodes(painter, true);
        break;
    case 4:
        drawExit(painter);
        break;
    case 5:
        drawMail(painter);
        break;
    case 6:
        drawGlobe(painter);
        break;
    case 7:
        drawHelp(painter);
        break;
    case 8:
        drawFileMenu(painter);
        break;
    case 9:
        drawReadme(painter);
        break;
    default:
        break;
    }
    return pixmap;
}

// Grey with a trace of the colour: the quiet look of a tool-bar button at rest.
QPixmap restingPicture(int number)
{
    QImage image = colourPicture(number).toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor colour = image.pixelColor(x, y);
            // Three parts grey to one part colour: (200, 0, 0) has the grey value 68 and becomes
            // (101, 51, 51). Alpha is kept, so smoothed edges stay smooth.
            const int grey = qGray(colour.rgb());
            image.setPixelColor(x, y,
                                QColor((grey * 3 + colour.red()) / 4,
                                       (grey * 3 + colour.green()) / 4,
                                       (grey * 3 + colour.blue()) / 4, colour.alpha()));
        }
    }
    return QPixmap::fromImage(image);
}

// An embossed silhouette, as disabled tool-bar pictures were drawn.
QPixmap disabledPicture(int number)
{
    const QImage shape = colourPicture(number).toImage().convertToFormat(QImage::Format_ARGB32);
    QImage image(shape.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    const QColor highlight(255, 255, 255);
    const QColor shadow(128, 128, 128);
    for (int y = 0; y < shape.height(); ++y)
        for (int x = 0; x < shape.width(); ++x)
            if (qAlpha(shape.pixel(x, y)) > 110 && x + 1 < image.width() && y + 1 < image.height())
                image.setPixelColor(x + 1, y + 1, highlight);
    // The shadow goes over the highlight, so white remains only along the lower and right edges of
    // the shape.
    for (int y = 0; y < shape.height(); ++y)
        for (int x = 0; x < shape.width(); ++x)
            if (qAlpha(shape.pixel(x, y)) > 110)
                image.setPixelColor(x, y, shadow);
    return QPixmap::fromImage(image);
}

bool isValid(int number)
{
    return number >= 0 && number < Count;
}

} // namespace

QIcon notHot(int number)
{
    // Only the pictures 0 to 4 have a resting look; toolBarIcon uses the null icon returned for
    // others as the sign to fall back on the coloured picture.
    if (number < 0 || number > 4)
        return {};
    return QIcon(restingPicture(number));
}

QIcon aktiv(int number)
{
    if (!isValid(number))
        return {};
    return QIcon(colourPicture(number));
}

QIcon inaktiv(int number)
{
    if (number != 0 && number != 1)
        return {};
    return QIcon(disabledPicture(number));
}

QIcon toolBarIcon(int number)
{
    QIcon icon;
    const QIcon rest = notHot(number);
    icon.addPixmap(rest.isNull() ? colourPicture(number) : rest.pixmap(Size), QIcon::Normal);
    icon.addPixmap(colourPicture(number), QIcon::Active);
    // Where no disabled picture is added, Qt derives the disabled look from the normal one.
    if (const QIcon disabled = inaktiv(number); !disabled.isNull())
        icon.addPixmap(disabled.pixmap(Size), QIcon::Disabled);
    return icon;
}

QIcon menuIcon(int number)
{
    QIcon icon;
    icon.addPixmap(colourPicture(number), QIcon::Normal);
    if (const QIcon disabled = inaktiv(number); !disabled.isNull())
        icon.addPixmap(disabled.pixmap(Size), QIcon::Disabled);
    return icon;
}

QIcon blank()
{
    // Not a null icon: it holds a transparent picture and so still has a size.
    return QIcon(emptyPixmap());
}

QIcon applicationIcon()
{
    QIcon icon;
    // Each size is drawn afresh from the same coordinates, scaled by 1, 2 or 3, instead of
    // enlarging a small picture.
    for (const int size : {16, 32, 48}) {
        QPixmap pixmap = emptyPixmap(size);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(size / 16.0, size / 16.0);
        // A map with a castle tower: campaigns for a strategy game.
        painter.setPen(QColor(90, 70, 30));
        painter.setBrush(QColor(240, 220, 160));
        painter.drawRect(QRectF(0.5, 2.5, 15, 12));
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(110, 170, 80));
        painter.drawEllipse(QRectF(2, 4, 6, 5));
        painter.setBrush(QColor(100, 150, 220));
        painter.drawEllipse(QRectF(8, 9, 6, 4));
        painter.setPen(QColor(60, 60, 60));
        painter.setBrush(QColor(170, 170, 170));
        painter.drawRect(QRectF(9.5, 3.5, 4, 5));
        painter.drawRect(QRectF(9.5, 2.5, 1, 1));
        painter.drawRect(QRectF(12.5, 2.5, 1, 1));
        // The painter must finish before the icon takes the pixmap.
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace Pictures
