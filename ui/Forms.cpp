#include "ui/Forms.h"

#include "ui/Unit1.h"
#include "ui/Unit2.h"
#include "ui/Unit3.h"
#include "ui/Unit5.h"
#include "ui/Unit6.h"

#include <QGuiApplication>
#include <QScreen>

TForm1* Form1 = nullptr;
TForm2* Form2 = nullptr;
THauptItem* HauptItem = nullptr;
TUnterItem* UnterItem = nullptr;
TForm6* Form6 = nullptr;

void createApplicationWindows()
{
    Form1 = new TForm1;
    Form2 = new TForm2(Form1);
    HauptItem = new THauptItem(Form1);
    UnterItem = new TUnterItem(Form1);
    Form6 = new TForm6(Form1);
}

void showMainWindow()
{
    // Placed before it is shown, so that no window manager puts it elsewhere first: where the
    // user left it, or at the first start in the middle of the desktop.
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!Form1->restoreWindowGeometry() && screen) {
        const QRect desktop = screen->availableGeometry();
        Form1->move(desktop.center() - QPoint(Form1->width() / 2, Form1->height() / 2));
    }
    Form1->show();
    Form1->activateWindow();
}

void destroyApplicationWindows()
{
    delete Form6;
    Form6 = nullptr;
    delete UnterItem;
    UnterItem = nullptr;
    delete HauptItem;
    HauptItem = nullptr;
    delete Form2;
    Form2 = nullptr;
    delete Form1;
    Form1 = nullptr;
}
