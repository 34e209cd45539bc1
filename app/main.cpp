#include "ui/Application.h"
#include "ui/Forms.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    initialiseApplication();
    createApplicationWindows();
    showMainWindow();
    const int exitCode = QApplication::exec();
    destroyApplicationWindows();
    return exitCode;
}
