#pragma once

#include <QString>
#include <QStringList>

// The application error box: a plain system message box captioned with the application title,
// with a stop icon and an OK button, for errors that end a handler.
class ErrorBox {
public:
    // Shows the message, with a full stop appended where withFullStop() says, and waits for OK.
    static void show(const QString& message);

    // Appends "." when the last character sorts after "." (a letter or a digit gets one;
    // "!", a quotation mark, an apostrophe or a closing bracket gets none).
    static QString withFullStop(const QString& message);

    // Test hook: while set, messages are recorded but not shown.
    static void setAutoDismiss(bool dismiss);
    // Every message passed to show() since the last clearHistory(), as it was (to be) shown.
    static const QStringList& history();
    static void clearHistory();
};
