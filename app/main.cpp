#include "store/SettingsAdoption.h"
#include "ui/Application.h"
#include "ui/Forms.h"
#include "ui/MessageDialog.h"
#include "ui/SingleInstance.h"
#include "ui/StartRequests.h"
#include "ui/Unit1.h"
#include "ui/UserFolder.h"

#include <QApplication>
#include <QDir>

int main(int argc, char* argv[])
{
    const bool styleChosen = styleNamedOnCommandLine(argc, argv);
    QApplication application(argc, argv);
    initialiseApplication(styleChosen);

    // Started from the menu: the catalogue lives in the user's data folder. The files named on
    // the command line are taken where this start stands.
    QStringList arguments = QCoreApplication::arguments();
    const bool inUserFolder = takeUserFolderOption(arguments);

    // One program per user: a later start hands the campaigns it names to the running program
    // and ends.
    const QStringList paths = SingleInstance::pathsOf(arguments);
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

    if (inUserFolder && !enterUserFolder(userDataFolder(), shippedReadme())) {
        MessageDialog::show(QStringLiteral("Der Ordner für Ihre Kampagnen (%1) konnte nicht "
                                           "angelegt werden.")
                                .arg(QDir::toNativeSeparators(userDataFolder())),
                            MessageDialog::Kind::Error, MessageDialog::Ok);
        return 1;
    }
    // On Windows the settings of earlier releases, kept for the whole machine, come over to the
    // user at the first start.
    tavrolin::adoptMachineSettings();

    createApplicationWindows();
    auto* requests = new StartRequests(*Form1);
    QObject::connect(&instance, &SingleInstance::requestReceived, requests, &StartRequests::add);
    showMainWindow();
    requests->add(paths);
    const int exitCode = QApplication::exec();
    destroyApplicationWindows();
    return exitCode;
}
