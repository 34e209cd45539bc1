#include "ui/Application.h"
#include "ui/Forms.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    const bool styleChosen = styleNamedOnCommandLine(argc, argv);
    QApplication application(argc, argv);
    initialiseApplication(styleChosen);
    createApplicationWindows();
    showMainWindow();
    const int exitCode = QApplication::exec();
    destroyApplicationWindows();
    return exitCode;
}
