// One program per user, shown with real starts of the program: a second start hands the files
// and folders named on its command line to the running program and ends; the running program
// adds them to its catalogue as a drop beside the nodes would, and comes to the front.
#include "archive/ArchiveWriter.h"
#include "store/SettingsKeys.h"
#include "ui/Forms.h"
#include "ui/SingleInstance.h"
#include "ui/StartRequests.h"
#include "ui/Unit1.h"
#include "ui/support/CatalogueOutline.h"
#include "ui/support/MissionFolders.h"
#include "ui/support/UiTestEnvironment.h"
#include "ui/support/UiTestMain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>
#include <memory>

namespace settings = tavrolin::settings;

namespace {

std::string storedPath(const std::string& nodeKey)
{
    return UiTestEnvironment::readSetting(std::string(settings::NodeKeysRoot) + "\\" + nodeKey,
                                          settings::NodePathValue);
}

} // namespace

class SingleInstanceTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void secondStart_handsItsArgumentsToTheFirstAndEnds();
    void startAfterAKill_takesOverTheStaleLock();
    void secondStart_bringsTheRunningWindowToTheFront();

private:
    // The program started as the menu would start it, in the catalogue folder "start", with the
    // test's own settings, cache, home and runtime folders.
    std::unique_ptr<QProcess> startProgram(const QStringList& arguments,
                                           const QString& workingFolder);
    QString writeArchive(const QString& name, const std::string& folder);
#ifdef Q_OS_WIN
    // %LOCALAPPDATA%\Tavrolin, with the test's own LOCALAPPDATA.
    QString runtimeFolder() const { return m_env->path(QStringLiteral("local/Tavrolin")); }
#else
    QString runtimeFolder() const { return m_env->path(QStringLiteral("runtime")); }
#endif
    QByteArray catalogue() const { return m_env->readFile(QStringLiteral("start/Campaigns.itm")); }

    std::unique_ptr<UiTestEnvironment> m_env;
    std::vector<std::unique_ptr<QProcess>> m_programs;
};

void SingleInstanceTest::init()
{
    m_env = std::make_unique<UiTestEnvironment>();
    QVERIFY(m_env->isValid());
    m_env->writeFile(QStringLiteral("start/Campaigns.itm"), "Alternative Kampagnen\r\nBackups\r\n");
    QDir().mkpath(runtimeFolder());
    QFile::setPermissions(runtimeFolder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void SingleInstanceTest::cleanup()
{
    for (auto& program : m_programs) {
        if (program->state() != QProcess::NotRunning) {
            program->kill();
            program->waitForFinished(5000);
        }
    }
    m_programs.clear();
    m_env.reset();
}

std::unique_ptr<QProcess> SingleInstanceTest::startProgram(const QStringList& arguments,
                                                           const QString& workingFolder)
{
    auto program = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_env->path(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), m_env->path(QStringLiteral("cache")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), m_env->path(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeFolder());
    environment.insert(QStringLiteral("HOME"), m_env->path(QStringLiteral("home")));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.remove(QStringLiteral("WINEPREFIX"));
#ifdef Q_OS_WIN
    // The settings store is the test's registry key, named by TAVROLIN_REGISTRY_ROOT already.
    environment.insert(QStringLiteral("LOCALAPPDATA"), m_env->path(QStringLiteral("local")));
    const QStringList platform = {QStringLiteral("-platform"), QStringLiteral("offscreen")};
#else
    const QStringList platform;
#endif
    program->setProcessEnvironment(environment);
    program->setWorkingDirectory(workingFolder);
    program->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program->start(QStringLiteral(TAVROLIN_PROGRAM), platform + arguments);
    return program;
}

QString SingleInstanceTest::writeArchive(const QString& name, const std::string& folder)
{
    const QString file = m_env->path(QStringLiteral("Downloads/") + name);
    QDir().mkpath(QFileInfo(file).path());
    // Each campaign a content of its own: the same one twice would be asked about.
    auto items = tavrolin::testing::campaignItems(folder + "/");
    items.front().content += " of " + folder;
    tavrolin::testing::writeArchive(file.toStdString(), {"zip", "", "", ""}, items);
    return file;
}

void SingleInstanceTest::secondStart_handsItsArgumentsToTheFirstAndEnds()
{
    // The first start's own argument is added once its catalogue is loaded.
    const QString inselwelt = writeArchive(QStringLiteral("inselwelt.zip"), "Inselwelt");
    m_programs.push_back(startProgram({inselwelt}, m_env->path(QStringLiteral("start"))));
    QProcess& first = *m_programs.back();
    QVERIFY(first.waitForStarted(10000));
    QTRY_VERIFY_WITH_TIMEOUT(catalogue().contains("\tInselwelt\r\n"), 20000);

    // A second start from another folder, with an archive named relative to it and a folder.
    writeArchive(QStringLiteral("wueste.zip"), "Wüste");
    MissionFolders::writeCampaignFolder(*m_env, QStringLiteral("Spiele/Eigene"), "eigene");
    m_programs.push_back(
        startProgram({QStringLiteral("wueste.zip"), m_env->path(QStringLiteral("Spiele/Eigene"))},
                     m_env->path(QStringLiteral("Downloads"))));
    QProcess& second = *m_programs.back();
    QVERIFY(second.waitForFinished(20000));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);

    // The first adds both into its first group, as a drop beside the nodes does, and runs on.
    // Each folder is stored right after the catalogue is saved.
    QTRY_COMPARE_WITH_TIMEOUT(storedPath("Eigene12"),
                              m_env->path(QStringLiteral("Spiele/Eigene")).toStdString(), 20000);
    QCOMPARE(catalogue(), QByteArray("Alternative Kampagnen\r\n\tInselwelt\r\n\tW\xFCste\r\n"
                                     "\tEigene\r\nBackups\r\n"));
    QCOMPARE(storedPath("W\xC3\xBCste11"),
             m_env->path(QStringLiteral("start/Kampagnen/Wüste")).toStdString());
    QCOMPARE(first.state(), QProcess::Running);
}

void SingleInstanceTest::startAfterAKill_takesOverTheStaleLock()
{
    m_programs.push_back(startProgram({}, m_env->path(QStringLiteral("start"))));
    QProcess& killed = *m_programs.back();
    QVERIFY(killed.waitForStarted(10000));
    QTRY_VERIFY_WITH_TIMEOUT(!QDir(runtimeFolder()).isEmpty(), 20000);
    QTest::qWait(500);
    killed.kill();
    QVERIFY(killed.waitForFinished(10000));

    // The lock and the socket of the killed program are left behind; the next start runs as
    // the first, and a start after it hands over to it.
    m_programs.push_back(startProgram({}, m_env->path(QStringLiteral("start"))));
    QProcess& next = *m_programs.back();
    QVERIFY(next.waitForStarted(10000));
    QVERIFY(!next.waitForFinished(3000));
    const QString archive = writeArchive(QStringLiteral("insel.zip"), "Insel");
    m_programs.push_back(startProgram({archive}, m_env->path(QStringLiteral("start"))));
    QProcess& after = *m_programs.back();
    QVERIFY(after.waitForFinished(20000));
    QCOMPARE(after.exitCode(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(catalogue().contains("\tInsel\r\n"), 20000);
    QCOMPARE(next.state(), QProcess::Running);
}

// Here this test process is the running program, with its windows, its lock and its socket; the
// real program is started against it.
void SingleInstanceTest::secondStart_bringsTheRunningWindowToTheFront()
{
    QVERIFY(m_env->startApplication());
    SingleInstance instance(runtimeFolder());
    QCOMPARE(instance.start({}), SingleInstance::Role::First);
    auto* requests = new StartRequests(*Form1);
    connect(&instance, &SingleInstance::requestReceived, requests, &StartRequests::add);
    Form1->setWindowState(Qt::WindowMinimized);
    QWidget other;
    other.show();
    other.activateWindow();
    QTRY_VERIFY(other.isActiveWindow());

    const QString archive = writeArchive(QStringLiteral("insel.zip"), "Insel");
    m_programs.push_back(startProgram({archive}, m_env->path(QStringLiteral("Downloads"))));
    QProcess& second = *m_programs.back();
    // Waits with the event loop running, which answers the second start.
    QTRY_COMPARE_WITH_TIMEOUT(second.state(), QProcess::NotRunning, 20000);
    QCOMPARE(second.exitCode(), 0);

    QTRY_VERIFY(Form1->isActiveWindow());
    QVERIFY(!Form1->isMinimized());
    QTRY_VERIFY(CatalogueOutline::node(QStringLiteral(">Insel")));
    QCOMPARE(CatalogueOutline::lines().first(), QStringLiteral("Alternative Kampagnen"));
    QCOMPARE(Form1->selectedNode(), CatalogueOutline::node(QStringLiteral(">Insel")));
}

TAVROLIN_UI_TEST_MAIN(SingleInstanceTest)
#include "SingleInstanceTest.moc"
