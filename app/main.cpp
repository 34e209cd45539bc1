#include "ui/Application.h"
#include "ui/Forms.h"
#include "ui/MessageDialog.h"
#include "ui/SingleInstance.h"
#include "ui/StartRequests.h"
#include "ui/Unit1.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    const bool styleChosen = styleNamedOnCommandLine(argc, argv);
    QApplication application(argc, argv);
    initialiseApplication(styleChosen);

    // One program per user: a later start hands the campaigns it names to the running program
    // and ends.
    const QStringList paths = SingleInstance::pathsOf(QCoreApplication::arguments());
    SingleInstance instance;
    switch (instance.start(paths)) {
    case SingleInstance::Role::HandedOver:
        return 0;
    case SingleInstance::Role::NoAnswer:
        MessageDialog::show(QStringLiteral("Tavrolin läuft bereits, antwortet aber nicht. Bitte "
                                           "versuchen Sie es gleich noch einmal."),
                            MessageDialog::Kind::Error, MessageDialog::Ok);
        return 1;
    case SingleInstance::Role::First:
        break;
    }

    createApplicationWindows();
    auto* requests = new StartRequests(*Form1);
    QObject::connect(&instance, &SingleInstance::requestReceived, requests, &StartRequests::add);
    showMainWindow();
    requests->add(paths);
    const int exitCode = QApplication::exec();
    destroyApplicationWindows();
    return exitCode;
}
