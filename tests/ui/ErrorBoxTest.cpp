// The application error box, the handler guard and the about box.
#include "ui/ErrorBox.h"

#include "base/Errors.h"
#include "ui/AboutBox.h"
#include "ui/Application.h"
#include "ui/HandlerGuard.h"
#include "ui/support/UiTestMain.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <functional>
#include <stdexcept>

namespace {

// Checks message texts by two routes. With auto-dismiss on, as init() leaves it, tests call the
// code and compare ErrorBox::history(). Tests that look at the widget turn auto-dismiss off, call
// readNextBox() and only then show(); the queued callback copies the open QMessageBox into a
// ShownBox and presses OK. Auto-dismiss, history and shown count are static state shared by the
// tests, so each starts from a reset.
struct ShownBox {
    QString caption;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons;
    Qt::TextFormat format = Qt::AutoText;
};

// Reads the message box that comes up next and presses its OK.
void readNextBox(ShownBox& shown)
{
    // The zero timer fires once an event loop runs, which here is the one the box starts inside
    // show(). The lambda keeps a reference, so the caller's ShownBox must live until then.
    QTimer::singleShot(0, [&shown] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // With no message box open, the ShownBox keeps its defaults and the caller's comparisons
        // fail, for instance on zero buttons.
        if (!box)
            return;
        shown.caption = box->windowTitle();
        shown.text = box->text();
        shown.icon = box->icon();
        shown.format = box->textFormat();
        for (QAbstractButton* button : box->buttons())
            shown.buttons << button->text();
        // Clicking closes the box and lets show() return, so everything has to be copied before
        // this.
        box->button(QMessageBox::Ok)->click();
    });
}

} // namespace

class ErrorBoxTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { initialiseApplication(); }
    // Qt Test runs this before every data row as well, so a history compared in one row holds
    // nothing from the row before.
    void init()
    {
        ErrorBox::setAutoDismiss(true);
        ErrorBox::clearHistory();
        AboutBox::setAutoDismiss(true);
        AboutBox::resetShownCount();
    }

    void fullStop_data();
    void fullStop();
    void guard_data();
    void guard();
    void errorBox_isCaptionedWithTheTitleWithStopIconAndOk();
    void errorBox_showsMarkupInItsTextAsWritten_data();
    void errorBox_showsMarkupInItsTextAsWritten();
    void aboutBox_isPlainInfoBoxWithOkOnly();
};

void ErrorBoxTest::fullStop_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    // A closing letter or digit gains a full stop, umlauts included, and so does a slash. The
    // other endings here, such as a quote, bracket, comma or hyphen, stay as they are, and empty
    // text stays empty.
    const struct {
        const char* message;
        const char* shown;
    } cases[] = {
        {"Datei x kann nicht geöffnet werden", "Datei x kann nicht geöffnet werden."},
        {"Kein Knoten ausgewählt!", "Kein Knoten ausgewählt!"},
        {"Ungültige Ebene (3) für Eintrag \"Tief\"", "Ungültige Ebene (3) für Eintrag \"Tief\""},
        {"Ungültiger Datentyp für 'Pfad'", "Ungültiger Datentyp für 'Pfad'"},
        {"Schon ein Satz.", "Schon ein Satz."},
        {"Endet mit Zahl 7", "Endet mit Zahl 7."},
        {"Endet mit Klammer (x)", "Endet mit Klammer (x)"},
        {"Endet mit Umlaut ä", "Endet mit Umlaut ä."},
        {"Endet mit Schrägstrich /", "Endet mit Schrägstrich /."},
        {"Endet mit Komma,", "Endet mit Komma,"},
        {"Endet mit Bindestrich -", "Endet mit Bindestrich -"},
        {"", ""},
    };
    for (const auto& row : cases)
        QTest::newRow(row.message)
            << QString::fromUtf8(row.message) << QString::fromUtf8(row.shown);
}

void ErrorBoxTest::fullStop()
{
    QFETCH(QString, message);
    QFETCH(QString, shown);
    QCOMPARE(ErrorBox::withFullStop(message), shown);
    ErrorBox::show(message);
    // For the empty message this expects a list with one empty string, not an empty list: show()
    // records it all the same.
    QCOMPARE(ErrorBox::history(), QStringList{shown});
}

void ErrorBoxTest::guard_data()
{
    QTest::addColumn<std::function<void()>>("handler");
    QTest::addColumn<bool>("completed");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("runs to its end") << std::function<void()>([] {}) << true << QStringList();
    // A silent abort leaves no message, yet still counts as not completed.
    QTest::newRow("silent abort") << std::function<void()>([] { throw tavrolin::SilentAbort(); })
                                  << false << QStringList();
    QTest::newRow("error") << std::function<void()>([] {
        throw tavrolin::Error("Kein Knoten ausgewählt!");
    }) << false << QStringList{QStringLiteral("Kein Knoten ausgewählt!")};
    QTest::newRow("error ending in a letter")
        << std::function<void()>(
               [] { throw tavrolin::Error("Datei /x/Campaigns.itm kann nicht erstellt werden"); })
        << false
        << QStringList{QStringLiteral("Datei /x/Campaigns.itm kann nicht erstellt werden.")};
    // The text from what() gets its full stop too: "kaputt" is shown as "kaputt."
    QTest::newRow("standard exception")
        << std::function<void()>([] { throw std::runtime_error("kaputt"); }) << false
        << QStringList{QStringLiteral("kaputt.")};
    // A thrown int carries no text, so a fixed message is expected.
    QTest::newRow("anything else") << std::function<void()>([] { throw 42; }) << false
                                   << QStringList{QStringLiteral("Unbekannter Fehler.")};
}

void ErrorBoxTest::guard()
{
    QFETCH(std::function<void()>, handler);
    QFETCH(bool, completed);
    QFETCH(QStringList, shown);
    // An exception that got out of guarded() would fail the row before any comparison.
    QCOMPARE(guarded(handler), completed);
    QCOMPARE(ErrorBox::history(), shown);
}

void ErrorBoxTest::errorBox_isCaptionedWithTheTitleWithStopIconAndOk()
{
    ErrorBox::setAutoDismiss(false);
    ShownBox shown;
    // Must come before show(), which returns only after the box has been closed.
    readNextBox(shown);
    ErrorBox::show(QStringLiteral("Konnte Daten für 'Pfad' nicht setzen"));
    QCOMPARE(shown.caption, QStringLiteral("S2-Tavrolin"));
    QCOMPARE(shown.text, QStringLiteral("Konnte Daten für 'Pfad' nicht setzen."));
    QCOMPARE(shown.icon, QMessageBox::Critical);
    QCOMPARE(shown.buttons.size(), 1);
}

void ErrorBoxTest::errorBox_showsMarkupInItsTextAsWritten_data()
{
    QTest::addColumn<QString>("message");
    // Each message already ends in a quote or a full stop, so nothing is appended and the shown
    // text can be compared with the message itself.
    QTest::newRow("catalogue line with tags")
        << QStringLiteral("Ungültige Ebene (2) für Eintrag \"<b>fett</b>\"");
    QTest::newRow("path with an entity and a line break tag")
        << QStringLiteral("Datei /home/a&amp;b<br>c/Campaigns.itm kann nicht geöffnet werden.");
    QTest::newRow("key name with a link") << QStringLiteral("Erzeugung von Schlüssel "
                                                            "<a href=\"x\">x</a>10 misslungen.");
}

void ErrorBoxTest::errorBox_showsMarkupInItsTextAsWritten()
{
    QFETCH(QString, message);
    ErrorBox::setAutoDismiss(false);
    ShownBox shown;
    readNextBox(shown);
    ErrorBox::show(message);
    // text() returns the tags whatever the format, so this check is what proves they are not
    // rendered.
    QCOMPARE(shown.format, Qt::PlainText);
    QCOMPARE(shown.text, message);
}

void ErrorBoxTest::aboutBox_isPlainInfoBoxWithOkOnly()
{
    AboutBox::setAutoDismiss(false);
    ShownBox shown;
    readNextBox(shown);
    AboutBox::show(nullptr);
    QCOMPARE(shown.caption, QStringLiteral("Info"));
    QCOMPARE(shown.format, Qt::PlainText);
    // NoIcon is also the ShownBox default; the caption and button count show that a box was really
    // read.
    QCOMPARE(shown.icon, QMessageBox::NoIcon);
    QCOMPARE(shown.buttons.size(), 1);
    const QStringList lines = shown.text.split(QLatin1Char('\n'));
    // split() keeps empty parts, so the blank middle line counts. A mismatch ends the test here,
    // before the list is indexed.
    QCOMPARE(lines.size(), 3);
    QVERIFY(lines[0].startsWith(QStringLiteral("S2-Tavrolin 1.02 ")));
    // The prefix above has 17 characters, so at least four more must follow.
    QVERIFY(lines[0].size() > 20); // the maker's notice follows on the same line
    QVERIFY(lines[1].isEmpty());
    QVERIFY(!lines[2].isEmpty());
    QCOMPARE(AboutBox::shownCount(), 1);
}

TAVROLIN_UI_TEST_MAIN(ErrorBoxTest)
#include "ErrorBoxTest.moc"
