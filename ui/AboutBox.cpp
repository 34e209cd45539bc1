/*
 * Opens a modal message box with fixed German texts and counts the requests in a file-wide
 * counter, which a likewise shared flag leaves running while it suppresses the box.
 */
#include "ui/AboutBox.h"

#include <QMessageBox>

namespace {

bool s_autoDismiss = false;
int s_shownCount = 0;

} // namespace

QString AboutBox::caption()
{
    return QStringLiteral("Info");
}

QString AboutBox::text()
{
    return QStringLiteral("S2-Tavrolin 1.02 \u00A9 2026 Tavrolin-Entwickler\n\n"
                          "Alle Rechte vorbehalten.");
}

void AboutBox::show(QWidget* parent)
{
    // Must precede the early return, or suppressed boxes would go uncounted.
    ++s_shownCount;
    if (s_autoDismiss)
        return;
    QMessageBox box(QMessageBox::NoIcon, caption(), text(), QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    // Blocks until the user closes the box.
    box.exec();
}

void AboutBox::setAutoDismiss(bool dismiss)
{
    s_autoDismiss = dismiss;
}

int AboutBox::shownCount()
{
    return s_shownCount;
}

void AboutBox::resetShownCount()
{
    // Leaves s_autoDismiss as it is.
    s_shownCount = 0;
}
