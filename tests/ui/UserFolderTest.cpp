// The start from the menu ("--benutzerordner"): the catalogue lives in the user's data folder,
// made at the first start with the two starting groups and the shipped readme.
#include "ui/UserFolder.h"
#include "ui/support/UiTestEnvironment.h"
#include "ui/support/UiTestMain.h"

#include <QDir>
#include <QTest>
#include <memory>

// Checks the helpers behind the start from the menu by calling them directly, without starting the
// application. takeUserFolderOption strips the option from the argument list, userDataFolder names
// the folder, and enterUserFolder creates and fills it and makes it the working folder. Each test
// gets its own UiTestEnvironment, with a Readme.txt under programm as the source to copy from.
// enterUserFolder may run again on a folder already in use, and then adds what is missing without
// overwriting what is there.
class UserFolderTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void option_isTakenOutWhereverItStands();
    void firstStart_makesTheFolderWithGroupsAndReadme();
    void laterStart_keepsWhatTheFolderHolds();
    void dataFolder_isTheSystemsPlace();

private:
    std::unique_ptr<UiTestEnvironment> m_env;
};

void UserFolderTest::init()
{
    m_env = std::make_unique<UiTestEnvironment>();
    QVERIFY(m_env->isValid());
    m_env->writeFile(QStringLiteral("programm/Readme.txt"), "Lies mich\r\n");
}

void UserFolderTest::cleanup()
{
    m_env.reset();
}

void UserFolderTest::option_isTakenOutWhereverItStands()
{
    // The option stands twice, in the middle and at the end. One call removes both and keeps the
    // order of the rest, so a second call finds nothing and returns false.
    QStringList arguments = {QStringLiteral("tavrolin"), QStringLiteral("--benutzerordner"),
                             QStringLiteral("a.zip"), QStringLiteral("--benutzerordner")};
    QVERIFY(takeUserFolderOption(arguments));
    QCOMPARE(arguments, QStringList({QStringLiteral("tavrolin"), QStringLiteral("a.zip")}));
    QVERIFY(!takeUserFolderOption(arguments));

    // The program's own name is never taken for the option.
    QStringList named = {QStringLiteral("--benutzerordner")};
    // The first argument is the program's name and is skipped even when it reads like the option,
    // so the list keeps its one entry.
    QVERIFY(!takeUserFolderOption(named));
    QCOMPARE(named.size(), 1);
}

void UserFolderTest::firstStart_makesTheFolderWithGroupsAndReadme()
{
    // Neither "daten" nor the folder below it has been written by the test, so enterUserFolder has
    // to make the whole path.
    const QString folder = m_env->path(QStringLiteral("daten/Tavrolin"));
    QVERIFY(enterUserFolder(folder, m_env->path(QStringLiteral("programm/Readme.txt"))));

    // Canonical paths are compared because the temporary folder may be reached through a symbolic
    // link, which would make equal folders differ as text.
    QCOMPARE(QDir::current().canonicalPath(), QDir(folder).canonicalPath());
    QCOMPARE(m_env->readFile(QStringLiteral("daten/Tavrolin/Campaigns.itm")),
             QByteArray("Alternative Kampagnen\r\nBackups\r\n"));
    QCOMPARE(m_env->readFile(QStringLiteral("daten/Tavrolin/Readme.txt")),
             QByteArray("Lies mich\r\n"));
}

void UserFolderTest::laterStart_keepsWhatTheFolderHolds()
{
    // The user's catalogue and readme stay; only a missing readme comes again.
    m_env->writeFile(QStringLiteral("daten/Tavrolin/Campaigns.itm"), "Eigene\r\n");
    m_env->writeFile(QStringLiteral("daten/Tavrolin/Readme.txt"), "Notizen\r\n");
    const QString folder = m_env->path(QStringLiteral("daten/Tavrolin"));
    const QString readme = m_env->path(QStringLiteral("programm/Readme.txt"));
    QVERIFY(enterUserFolder(folder, readme));
    QCOMPARE(m_env->readFile(QStringLiteral("daten/Tavrolin/Campaigns.itm")),
             QByteArray("Eigene\r\n"));
    QCOMPARE(m_env->readFile(QStringLiteral("daten/Tavrolin/Readme.txt")),
             QByteArray("Notizen\r\n"));

    // With the readme gone but the catalogue still there, the second call must restore the one
    // without touching the other: each file is judged by itself.
    QVERIFY(QFile::remove(m_env->path(QStringLiteral("daten/Tavrolin/Readme.txt"))));
    QVERIFY(enterUserFolder(folder, readme));
    QCOMPARE(m_env->readFile(QStringLiteral("daten/Tavrolin/Readme.txt")),
             QByteArray("Lies mich\r\n"));

    // A folder that cannot be made is reported, and the working folder stays.
    m_env->writeFile(QStringLiteral("datei"), "x");
    const QString before = QDir::currentPath();
    QVERIFY(!enterUserFolder(m_env->path(QStringLiteral("datei/Tavrolin")), readme));
    // The working folder may change only once the folder exists; after a failure, relative paths
    // must still lead where they did before.
    QCOMPARE(QDir::currentPath(), before);
}

void UserFolderTest::dataFolder_isTheSystemsPlace()
{
#ifdef Q_OS_WIN
    const QByteArray old = qgetenv("APPDATA");
    qputenv("APPDATA", QFile::encodeName(m_env->path(QStringLiteral("Roaming"))));
    QCOMPARE(userDataFolder(), m_env->path(QStringLiteral("Roaming/Tavrolin")));
    qputenv("APPDATA", old);
#else
    // The variable belongs to the whole process, so the old value is kept and put back at the end
    // for the tests that follow.
    const QByteArray old = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_env->path(QStringLiteral("share"))));
    QCOMPARE(userDataFolder(), QDir(m_env->path(QStringLiteral("share"))).filePath(
                                   QStringLiteral("tavrolin")));
    // A relative value is ignored, not resolved against the working folder: the result falls back
    // to .local/share/tavrolin below the home folder. It also shows that the variable is read anew
    // at each call.
    qputenv("XDG_DATA_HOME", "relativ");
    QCOMPARE(userDataFolder(),
             QDir(m_env->path(QStringLiteral("home"))).filePath(QStringLiteral(".local/share/tavrolin")));
    qputenv("XDG_DATA_HOME", old);
#endif
}

TAVROLIN_UI_TEST_MAIN(UserFolderTest)
#include "UserFolderTest.moc"
