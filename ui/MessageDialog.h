#pragma once

#include <QFlags>
#include <QList>
#include <QString>

// The modal message dialog through which handlers tell the user something or ask a question.
// Its buttons stand in the fixed order Yes, No, OK, Cancel, Abort whatever order a call names
// them in; it returns the result code of the button that closed it.
class MessageDialog {
public:
    enum class Kind { Warning, Error, Information, Confirmation };

    enum Button : unsigned {
        Yes = 1u << 0,
        No = 1u << 1,
        Ok = 1u << 2,
        Cancel = 1u << 3,
        Abort = 1u << 4,
    };
    Q_DECLARE_FLAGS(Buttons, Button)

    // Result codes of the buttons; the close box gives ResultCancel.
    enum Result { ResultOk = 1, ResultCancel = 2, ResultAbort = 3, ResultYes = 6, ResultNo = 7 };

    static int show(const QString& text, Kind kind, Buttons buttons);
    // The same with the button that Enter presses and that has the focus, where the usual one
    // would be the wrong default.
    static int show(const QString& text, Kind kind, Buttons buttons, Button enter);

    static QString title(Kind kind);
    static QString caption(Button button);
    static int resultCode(Button button);
    // The buttons of a set in the order in which they stand.
    static QList<Button> buttonOrder(Buttons buttons);
    // Enter presses OK if the set holds OK, else Yes.
    static Button enterButton(Buttons buttons);
    // Esc presses Cancel if the set holds Cancel, else No, else OK.
    static Button escapeButton(Buttons buttons);

    struct Record {
        QString text;
        Kind kind;
        Buttons buttons;
        int result;
        // The button that Enter presses.
        Button enter;
    };

    // Test hooks. While answers are queued, show() records the message, takes the first answer
    // and returns it without showing anything.
    static void setNextAnswer(int code);
    static int pendingAnswers();
    static void clearAnswers();
    // Every message passed to show() since the last clearHistory(), with its result.
    static const QList<Record>& history();
    static void clearHistory();
};

Q_DECLARE_OPERATORS_FOR_FLAGS(MessageDialog::Buttons)
