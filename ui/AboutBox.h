#pragma once

#include <QString>

class QWidget;

// The about box: a plain message box captioned "Info", with the program's name, version and
// maker's notice, no icon and only an OK button.
class AboutBox {
public:
    static QString caption();
    static QString text();
    static void show(QWidget* parent);

    // Test hook: while set, the box is counted but not shown.
    static void setAutoDismiss(bool dismiss);
    static int shownCount();
    static void resetShownCount();
};
