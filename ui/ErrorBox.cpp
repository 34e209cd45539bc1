/*
 * Records an error text and, unless auto-dismiss is on, blocks in a modal box until it is closed.
 * The list and the flag are shared by the whole program.
 */
#include "ui/ErrorBox.h"

#include "ui/Application.h"

#include <QApplication>
#include <QMessageBox>

namespace {

bool s_autoDismiss = false;

// Built on first use, so a call during static initialisation finds it ready.
QStringList& shownMessages()
{
    static QStringList messages;
    return messages;
}

} // namespace

QString ErrorBox::withFullStop(const QString& message)
{
    // "Fehler 5" becomes "Fehler 5."; "Ende." stays, since "." is not greater than itself.
    if (!message.isEmpty() && message.back() > QLatin1Char('.'))
        return message + QLatin1Char('.');
    return message;
}

void ErrorBox::show(const QString& message)
{
    const QString text = withFullStop(message);
    // Recorded before the early return, so dismissed messages reach the history too.
    shownMessages().append(text);
    if (s_autoDismiss)
        return;
    QWidget* parent = QApplication::activeModalWidget();
    if (!parent)
        parent = QApplication::activeWindow();
    QMessageBox box(QMessageBox::Critical, applicationTitle(), text, QMessageBox::Ok, parent);
    // Messages carry catalogue lines, paths and node keys: shown as written, never as markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void ErrorBox::setAutoDismiss(bool dismiss)
{
    s_autoDismiss = dismiss;
}

const QStringList& ErrorBox::history()
{
    return shownMessages();
}

void ErrorBox::clearHistory()
{
    shownMessages().clear();
}
