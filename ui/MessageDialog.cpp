/*
 * Shows a modal message and returns the code of the button that ended it. The short show() picks
 * the Enter button and calls the long one, which takes a queued answer if there is one and
 * otherwise runs a MessageDialogWindow; both ways add a record to the history. Queue and history
 * are process-wide and have no lock, so calls belong on the GUI thread.
 */
#include "ui/MessageDialog.h"

#include "ui/MessageDialogWindow.h"

#include <QApplication>
#include <QQueue>

namespace {

QQueue<int>& queuedAnswers()
{
    static QQueue<int> answers;
    return answers;
}

QList<MessageDialog::Record>& records()
{
    static QList<MessageDialog::Record> shown;
    return shown;
}

// buttonOrder() walks this array, so its sequence alone fixes how buttons stand: Cancel | Yes
// comes out as Yes, Cancel.
constexpr MessageDialog::Button allButtons[] = {MessageDialog::Yes, MessageDialog::No,
                                                MessageDialog::Ok, MessageDialog::Cancel,
                                                MessageDialog::Abort};

} // namespace

QString MessageDialog::title(Kind kind)
{
    switch (kind) {
    case Kind::Warning:
        return QStringLiteral("Warnung");
    case Kind::Error:
        return QStringLiteral("Fehler");
    case Kind::Information:
        return QStringLiteral("Information");
    case Kind::Confirmation:
        return QStringLiteral("Bestätigung");
    }
    return {};
}

// The ampersand marks the letter that MessageDialogWindow::keyPressEvent() matches; OK and Cancel
// have none, so no bare letter presses them.
QString MessageDialog::caption(Button button)
{
    switch (button) {
    case Yes:
        return QStringLiteral("&Ja");
    case No:
        return QStringLiteral("&Nein");
    case Ok:
        return QStringLiteral("OK");
    case Cancel:
        return QStringLiteral("Abbrechen");
    case Abort:
        return QStringLiteral("&Abbrechen");
    }
    return {};
}

int MessageDialog::resultCode(Button button)
{
    switch (button) {
    case Yes:
        return ResultYes;
    case No:
        return ResultNo;
    case Ok:
        return ResultOk;
    case Cancel:
        return ResultCancel;
    case Abort:
        return ResultAbort;
    }
    return ResultCancel;
}

QList<MessageDialog::Button> MessageDialog::buttonOrder(Buttons buttons)
{
    QList<Button> order;
    for (const Button button : allButtons)
        if (buttons.testFlag(button))
            order.append(button);
    return order;
}

MessageDialog::Button MessageDialog::enterButton(Buttons buttons)
{
    return buttons.testFlag(Ok) ? Ok : Yes;
}

MessageDialog::Button MessageDialog::escapeButton(Buttons buttons)
{
    if (buttons.testFlag(Cancel))
        return Cancel;
    if (buttons.testFlag(No))
        return No;
    return Ok;
}

int MessageDialog::show(const QString& text, Kind kind, Buttons buttons)
{
    return show(text, kind, buttons, enterButton(buttons));
}

int MessageDialog::show(const QString& text, Kind kind, Buttons buttons, Button enter)
{
    // The window applies the same fallback; doing it here too keeps the recorded Enter button
    // equal to the one in use.
    if (!buttons.testFlag(enter))
        enter = enterButton(buttons);
    int result;
    if (!queuedAnswers().isEmpty()) {
        // The code is returned as queued, with no check that the set holds its button.
        result = queuedAnswers().dequeue();
    } else {
        QWidget* parent = QApplication::activeModalWidget();
        if (!parent)
            parent = QApplication::activeWindow();
        MessageDialogWindow dialog(text, kind, buttons, parent, enter);
        dialog.centreOnScreen();
        result = dialog.exec();
    }
    // exec() runs a nested event loop, so a message shown and closed meanwhile stands before this
    // one in the history.
    records().append({text, kind, buttons, result, enter});
    return result;
}

void MessageDialog::setNextAnswer(int code)
{
    queuedAnswers().enqueue(code);
}

int MessageDialog::pendingAnswers()
{
    return static_cast<int>(queuedAnswers().size());
}

void MessageDialog::clearAnswers()
{
    queuedAnswers().clear();
}

const QList<MessageDialog::Record>& MessageDialog::history()
{
    return records();
}

void MessageDialog::clearHistory()
{
    records().clear();
}
