// The message dialog: captions, order and result codes of its buttons, its keys and close box,
// its look, and the test hook.
#include "ui/MessageDialog.h"

#include "ui/Application.h"
#include "ui/MessageDialogWindow.h"
#include "ui/support/UiTestMain.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <functional>

namespace {

using Buttons = MessageDialog::Buttons;

// Acts on the dialog as soon as it is up, then returns what show() returned.
int showAndAct(const QString& text, MessageDialog::Kind kind, Buttons buttons,
               const std::function<void(MessageDialogWindow*)>& act)
{
    // The zero timer is queued before show() blocks and fires in the event loop that the modal
    // dialog runs, so act meets a dialog that is already up. The function object is copied into
    // the lambda.
    QTimer::singleShot(0, [act] {
        auto* dialog = qobject_cast<MessageDialogWindow*>(QApplication::activeModalWidget());
        if (!dialog) {
            qWarning("no message dialog is up");
            return;
        }
        // act has to close the dialog. As long as it stays open, show() does not return and the
        // test hangs.
        act(dialog);
    });
    return MessageDialog::show(text, kind, buttons);
}

// The captions from left to right as the user sees them. findChildren() returns the order of
// creation, so the buttons are sorted by x, which needs a dialog that is already laid out. The
// ampersands of the mnemonics stay in the texts.
QStringList captionsOf(MessageDialogWindow* dialog)
{
    QList<QPushButton*> buttons = dialog->findChildren<QPushButton*>();
    std::sort(buttons.begin(), buttons.end(),
              [](QPushButton* a, QPushButton* b) { return a->x() < b->x(); });
    QStringList captions;
    for (QPushButton* button : buttons)
        captions << button->text();
    return captions;
}

} // namespace

// QTest runs the private slots as tests, apart from initTestCase(), init() and the _data() slots,
// which feed the test of the same name. Q_OBJECT stands in a source file here, so the moc file has
// to be included at the end.
class MessageDialogTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { initialiseApplication(); }
    void init()
    {
        // Answers and history are static and outlive a test. An answer left over would be taken by
        // the next show(), and the expected dialog would not come up. init() runs before each data
        // row too.
        MessageDialog::clearAnswers();
        MessageDialog::clearHistory();
    }

    void kinds_haveGermanTitles();
    void buttons_standInFixedOrderWhateverTheCallNames_data();
    void buttons_standInFixedOrderWhateverTheCallNames();
    void keys_data();
    void keys();
    void clicks_returnTheButtonsCodes_data();
    void clicks_returnTheButtonsCodes();
    void look_isFixedCentredWithIconLeftAndWrappedText();
    void text_showsMarkupAsWritten();
    void hook_answersInOrderAndRecordsEveryMessage();
};

void MessageDialogTest::kinds_haveGermanTitles()
{
    const struct {
        MessageDialog::Kind kind;
        const char* title;
    } cases[] = {
        {MessageDialog::Kind::Warning, "Warnung"},
        {MessageDialog::Kind::Error, "Fehler"},
        {MessageDialog::Kind::Information, "Information"},
        {MessageDialog::Kind::Confirmation, "Bestätigung"},
    };
    for (const auto& row : cases) {
        QString shownTitle;
        showAndAct(QStringLiteral("Text"), row.kind, MessageDialog::Ok,
                   [&](MessageDialogWindow* dialog) {
                       // The title is only noted here and compared after show() has returned. A
                       // failing QCOMPARE in the lambda would leave just the lambda, skip the
                       // click and keep the dialog open.
                       shownTitle = dialog->windowTitle();
                       dialog->button(MessageDialog::Ok)->click();
                   });
        // The titles are UTF-8 bytes in the source, which matters for the umlaut in "Bestätigung".
        QCOMPARE(shownTitle, QString::fromUtf8(row.title));
    }
}

void MessageDialogTest::buttons_standInFixedOrderWhateverTheCallNames_data()
{
    QTest::addColumn<Buttons>("buttons");
    QTest::addColumn<QStringList>("captions");
    // A single button is wrapped in Buttons because the type of each value streamed into a row
    // must match its column exactly.
    QTest::newRow("OK") << Buttons(MessageDialog::Ok) << QStringList{"OK"};
    // Combined flags carry no order, so the dialog has to bring its own: Yes, No, OK, Cancel,
    // Abort.
    QTest::newRow("No | Yes") << (MessageDialog::No | MessageDialog::Yes)
                              << QStringList{"&Ja", "&Nein"};
    QTest::newRow("Abort | OK") << (MessageDialog::Abort | MessageDialog::Ok)
                                << QStringList{"OK", "&Abbrechen"};
    // Cancel and Abort both read "Abbrechen" and differ only in the mnemonic, which Abort has and
    // Cancel has not. The comparison therefore includes the ampersand.
    QTest::newRow("all five") << (MessageDialog::Abort | MessageDialog::Cancel | MessageDialog::Ok |
                                  MessageDialog::No | MessageDialog::Yes)
                              << QStringList{"&Ja", "&Nein", "OK", "Abbrechen", "&Abbrechen"};
}

void MessageDialogTest::buttons_standInFixedOrderWhateverTheCallNames()
{
    QFETCH(Buttons, buttons);
    QFETCH(QStringList, captions);
    QStringList shown;
    showAndAct(QStringLiteral("Text"), MessageDialog::Kind::Information, buttons,
               [&](MessageDialogWindow* dialog) {
                   shown = captionsOf(dialog);
                   // close() works for any set of buttons, whereas no single button is present in
                   // all rows. The result code does not matter here.
                   dialog->close();
               });
    QCOMPARE(shown, captions);
}

void MessageDialogTest::keys_data()
{
    QTest::addColumn<Buttons>("buttons");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("result");
    const Buttons ok = MessageDialog::Ok;
    const Buttons yesNo = MessageDialog::Yes | MessageDialog::No;
    const Buttons okAbort = MessageDialog::Ok | MessageDialog::Abort;
    const Buttons okCancel = MessageDialog::Ok | MessageDialog::Cancel;
    // The result codes are 1 for OK, 2 for Cancel, 3 for Abort, 6 for Yes and 7 for No. Keys are
    // stored as int and cast back in keys().
    QTest::newRow("OK, Enter") << ok << int(Qt::Key_Return) << 1;
    // Esc on a lone OK counts as OK and gives 1, while the close box of the same dialog gives 2,
    // as the rows for the clicks show.
    QTest::newRow("OK, Esc") << ok << int(Qt::Key_Escape) << 1;
    QTest::newRow("Yes/No, Enter") << yesNo << int(Qt::Key_Return) << 6;
    QTest::newRow("Yes/No, keypad Enter") << yesNo << int(Qt::Key_Enter) << 6;
    QTest::newRow("Yes/No, Esc") << yesNo << int(Qt::Key_Escape) << 7;
    // The letters are sent without Alt: N for "&Nein" and J for "&Ja" work on their own.
    QTest::newRow("Yes/No, letter N") << yesNo << int(Qt::Key_N) << 7;
    QTest::newRow("Yes/No, letter J") << yesNo << int(Qt::Key_J) << 6;
    QTest::newRow("OK/Abort, Enter") << okAbort << int(Qt::Key_Return) << 1;
    // Esc does not choose Abort: with OK and Abort the result is 1, not 3. Only with Cancel among
    // the buttons, as in the last row, does it give 2.
    QTest::newRow("OK/Abort, Esc") << okAbort << int(Qt::Key_Escape) << 1;
    QTest::newRow("OK/Abort, letter A") << okAbort << int(Qt::Key_A) << 3;
    QTest::newRow("OK/Cancel, Esc") << okCancel << int(Qt::Key_Escape) << 2;
}

void MessageDialogTest::keys()
{
    QFETCH(Buttons, buttons);
    QFETCH(int, key);
    QFETCH(int, result);
    const int returned = showAndAct(QStringLiteral("Frage?"), MessageDialog::Kind::Confirmation,
                                    buttons, [key](MessageDialogWindow* dialog) {
                                        // Keys go where the focus is, as when typed.
                                        QWidget* focus = QApplication::focusWidget();
                                        QTest::keyClick(focus ? focus : dialog, Qt::Key(key));
                                    });
    QCOMPARE(returned, result);
}

void MessageDialogTest::clicks_returnTheButtonsCodes_data()
{
    QTest::addColumn<Buttons>("buttons");
    QTest::addColumn<int>("clicked"); // a MessageDialog::Button, 0 for the close box
    QTest::addColumn<int>("result");
    const Buttons yesNo = MessageDialog::Yes | MessageDialog::No;
    const Buttons okAbort = MessageDialog::Ok | MessageDialog::Abort;
    QTest::newRow("Ja") << yesNo << int(MessageDialog::Yes) << 6;
    QTest::newRow("Nein") << yesNo << int(MessageDialog::No) << 7;
    QTest::newRow("OK") << okAbort << int(MessageDialog::Ok) << 1;
    QTest::newRow("Abbrechen") << okAbort << int(MessageDialog::Abort) << 3;
    // The close box gives 2 even where no Cancel button exists. With Yes/No it thus differs from
    // Esc, which gives 7.
    QTest::newRow("close box, Yes/No") << yesNo << 0 << 2;
    QTest::newRow("close box, OK") << Buttons(MessageDialog::Ok) << 0 << 2;
    QTest::newRow("close box, OK/Abort") << okAbort << 0 << 2;
}

void MessageDialogTest::clicks_returnTheButtonsCodes()
{
    QFETCH(Buttons, buttons);
    QFETCH(int, clicked);
    QFETCH(int, result);
    const int returned = showAndAct(
        QStringLiteral("Text"), MessageDialog::Kind::Warning, buttons,
        [clicked](MessageDialogWindow* dialog) {
            // The buttons get a real press and release at their centre, the close box is stood in
            // for by close().
            if (clicked == 0)
                dialog->close();
            else
                QTest::mouseClick(dialog->button(MessageDialog::Button(clicked)), Qt::LeftButton);
        });
    QCOMPARE(returned, result);
}

void MessageDialogTest::look_isFixedCentredWithIconLeftAndWrappedText()
{
    // 23 characters repeated 60 times make 1380, far too much for one line, so the label has to
    // wrap.
    const QString longText = QString(QStringLiteral("Ein recht langer Satz. ")).repeated(60);
    QRect geometry;
    QSize minimum, maximum;
    // iconX starts at -1, which would pass the comparison with textX even without an icon. That is
    // why hasIcon is verified first.
    int textWidth = 0, textX = 0, iconX = -1;
    bool hasIcon = false;
    showAndAct(longText, MessageDialog::Kind::Error, MessageDialog::Ok,
               [&](MessageDialogWindow* dialog) {
                   geometry = dialog->frameGeometry();
                   minimum = dialog->minimumSize();
                   maximum = dialog->maximumSize();
                   // A label with a pixmap is taken for the icon, any other for the text.
                   for (QLabel* label : dialog->findChildren<QLabel*>()) {
                       if (!label->pixmap().isNull()) {
                           hasIcon = true;
                           iconX = label->x();
                       } else {
                           textWidth = label->width();
                           textX = label->x();
                       }
                   }
                   dialog->button(MessageDialog::Ok)->click();
               });
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    QVERIFY(hasIcon);
    QVERIFY(iconX < textX);
    // On a screen 800 pixels wide the text may be at most 402 wide and must be wider than 200. The
    // lower bound catches a label that wraps far too early.
    QVERIFY(textWidth <= screen.width() / 2 + 2);
    QVERIFY(textWidth > screen.width() / 4);
    // Equal minimum and maximum sizes mean that the user cannot resize the dialog.
    QCOMPARE(minimum, maximum);
    const QPoint centre = QGuiApplication::primaryScreen()->availableGeometry().center();
    // Placed before the frame is known, so the frame's width may shift it a little.
    QVERIFY(qAbs(geometry.center().x() - centre.x()) <= 4);
    QVERIFY(qAbs(geometry.center().y() - centre.y()) <= 4);
}

void MessageDialogTest::text_showsMarkupAsWritten()
{
    // A node text or a path may hold anything that looks like markup.
    const QString text = QStringLiteral("Ordner /a&amp;b/<b>fett</b><br>/<a href=\"x\">x</a>");
    QString shown;
    // Starts with a value other than PlainText, so that a dialog without a label named
    // "messageText" fails the check below.
    Qt::TextFormat format = Qt::AutoText;
    showAndAct(text, MessageDialog::Kind::Error, MessageDialog::Ok,
               [&](MessageDialogWindow* dialog) {
                   if (const auto* label = dialog->findChild<QLabel*>(QStringLiteral("messageText"))) {
                       shown = label->text();
                       format = label->textFormat();
                   }
                   dialog->button(MessageDialog::Ok)->click();
               });
    // text() returns the string as it was set, even if the label renders it as rich text. Only the
    // format shows that the markup is displayed literally.
    QCOMPARE(format, Qt::PlainText);
    QCOMPARE(shown, text);
}

void MessageDialogTest::hook_answersInOrderAndRecordsEveryMessage()
{
    // With answers queued, show() returns at once with the oldest one, so no timer has to act on a
    // dialog here. No was queued first, so the first call gives 7 and the second 6.
    MessageDialog::setNextAnswer(MessageDialog::ResultNo);
    MessageDialog::setNextAnswer(MessageDialog::ResultYes);
    QCOMPARE(MessageDialog::pendingAnswers(), 2);

    QCOMPARE(MessageDialog::show(QStringLiteral("Eins?"), MessageDialog::Kind::Confirmation,
                                 MessageDialog::Yes | MessageDialog::No),
             7);
    QCOMPARE(MessageDialog::show(QStringLiteral("Zwei?"), MessageDialog::Kind::Confirmation,
                                 MessageDialog::Yes | MessageDialog::No),
             6);
    // Each call has used up one answer.
    QCOMPARE(MessageDialog::pendingAnswers(), 0);

    // The history keeps the messages in the order shown, with text, buttons and the result
    // returned.
    QCOMPARE(MessageDialog::history().size(), 2);
    QCOMPARE(MessageDialog::history()[0].text, QStringLiteral("Eins?"));
    QCOMPARE(MessageDialog::history()[0].result, 7);
    QCOMPARE(MessageDialog::history()[1].text, QStringLiteral("Zwei?"));
    QCOMPARE(MessageDialog::history()[1].buttons, MessageDialog::Yes | MessageDialog::No);
}

TAVROLIN_UI_TEST_MAIN(MessageDialogTest)
#include "MessageDialogTest.moc"
