// The window font draws every letter of the program's texts: where a face lacks a glyph, or
// draws one without ink, a caption loses letters ("_nternet" for "Internet"). Run on the
// platform the suite chooses; the Windows suite runs it once more on Windows' own platform
// under Wine on a virtual display, where the program meets the fonts Wine has.
#include "ui/Forms.h"
#include "ui/Unit1.h"
#include "ui/support/UiTestEnvironment.h"
#include "ui/support/UiTestMain.h"

#include <QApplication>
#include <QDir>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QToolButton>
#include <QPainter>
#include <QTest>
#include <memory>

namespace {

// The columns of image that hold ink of text: grey pixels darker than its background (the top
// left pixel). A coloured icon beside the text does not count.
QList<int> inkColumns(const QImage& image)
{
    const int background = qGray(image.pixel(0, 0));
    QList<int> columns;
    for (int x = 0; x < image.width(); ++x) {
        for (int y = 0; y < image.height(); ++y) {
            const QColor pixel = image.pixelColor(x, y);
            const int spread = qMax(pixel.red(), qMax(pixel.green(), pixel.blue())) -
                               qMin(pixel.red(), qMin(pixel.green(), pixel.blue()));
            if (spread < 40 && background - qGray(pixel.rgb()) > 60) {
                columns << x;
                break;
            }
        }
    }
    return columns;
}

// Text drawn black on white in font, as the window's painter draws it.
QImage drawn(const QString& text, const QFont& font)
{
    const QFontMetrics metrics(font);
    QImage image(metrics.horizontalAdvance(text) + 8, metrics.height() + 8, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(4, 4 + metrics.ascent(), text);
    return image;
}

} // namespace

class WindowFontTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void everyLetterOfTheTexts_isDrawn();
    void menuBar_showsInternetWhole();

private:
    std::unique_ptr<UiTestEnvironment> m_env;
};

void WindowFontTest::init()
{
    m_env = std::make_unique<UiTestEnvironment>();
    m_env->writeFile(QStringLiteral("start/Campaigns.itm"), QByteArray("Kampagnen\r\n"));
    QVERIFY(m_env->startApplication());
}

void WindowFontTest::cleanup()
{
    m_env.reset();
}

// Narrow letters first: a single stem is what a face drawn at the wrong size drops.
void WindowFontTest::everyLetterOfTheTexts_isDrawn()
{
    const QFont font = QApplication::font();
    qInfo("window font: asked for %s, drawn in %s, %d pixels", qPrintable(font.family()),
          qPrintable(QFontInfo(font).family()), QFontInfo(font).pixelSize());
    const QString letters = QStringLiteral("Il1!|ij.:,;'ÄÖÜäöüßEFHKLMNTabcdefghkmnopqrstuvwxyz?");
    QString missing;
    for (const QChar letter : letters) {
        if (inkColumns(drawn(QString(letter), font)).isEmpty())
            missing += letter;
    }
    QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("drawn without ink: ") + missing));
}

// The menu bar as the user sees it: the caption "Internet" beside its globe spans the width of
// all its letters. Grabbed without the mnemonic's underline, which would stand in for a missing
// capital I.
void WindowFontTest::menuBar_showsInternetWhole()
{
    QToolButton* internet = Form1->ToolButton10; // "&Internet"
    QTRY_VERIFY(internet->isVisible());
    const QString caption = internet->text();
    internet->setText(QStringLiteral("Internet"));
    const QImage shot = internet->grab().toImage();
    internet->setText(caption);
    const qreal ratio = shot.devicePixelRatio();
    const QList<int> ink = inkColumns(shot);
    QVERIFY(!ink.isEmpty());
    const QFontMetrics metrics(internet->font());
    const int inkWidth = qRound((ink.last() - ink.first() + 1) / ratio);
    // The ink of "nternet" alone falls short of the whole advance by the capital I's.
    const int whole = metrics.horizontalAdvance(QStringLiteral("Internet"));
    const int withoutI = metrics.horizontalAdvance(QStringLiteral("nternet"));
    if (inkWidth <= withoutI) {
        const QString file = QDir::temp().filePath(QStringLiteral("tavrolin-menu-internet.png"));
        shot.save(file);
        QFAIL(qPrintable(QStringLiteral("ink %1 px wide, \"Internet\" advances %2 px, without "
                                        "its I %3 px; the menu's button is in %4")
                             .arg(inkWidth)
                             .arg(whole)
                             .arg(withoutI)
                             .arg(file)));
    }
}

TAVROLIN_UI_TEST_MAIN(WindowFontTest)

#include "WindowFontTest.moc"
