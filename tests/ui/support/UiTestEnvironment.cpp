/*
 * Gives a test its own surroundings and puts the old ones back. The constructor saves the
 * environment variables and the working folder, points them into m_dir, clears the static dialog
 * state and starts a timer that closes message dialogs nobody answers. startApplication then
 * brings up the windows. The static settings functions reach whatever store is current, so they
 * belong between construction and destruction. tearDown notes what the test left open before it
 * destroys the environment.
 */
#include "ui/support/UiTestEnvironment.h"

#include "store/RegistryBackend.h"
#include "store/SettingsAccessor.h"
#ifdef Q_OS_WIN
#include "store/RegistryTree.h"
#include "store/Win32RegistryBackend.h"
#endif
#include "ui/AboutBox.h"
#include "ui/Application.h"
#include "ui/ErrorBox.h"
#include "ui/Forms.h"
#include "ui/MessageDialog.h"
#include "ui/MessageDialogWindow.h"
#include "ui/Unit1.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLabel>
#include <QTest>

#ifdef Q_OS_WIN
namespace {

// Qt's offscreen platform reads fonts from the "fonts" folder of Qt's own libraries only, which a
// Windows Qt does not have: without the system's fonts, every text is measured as a row of boxes.
// They are added once, so that texts measure as in the program on a Windows desktop.
void addSystemFontsWhereThePlatformHasNone()
{
    static bool added = false;
    if (added || QGuiApplication::platformName() != QLatin1String("offscreen"))
        return;
    added = true;
    const QDir fonts(qEnvironmentVariable("WINDIR") + QStringLiteral("/Fonts"));
    for (const QFileInfo& file :
         fonts.entryInfoList({QStringLiteral("*.ttf"), QStringLiteral("*.otf")}, QDir::Files))
        QFontDatabase::addApplicationFont(file.filePath());
}

} // namespace
#endif

// The flags are needed beside the saved values because qgetenv returns an empty array both for an
// unset variable and for an empty one. They and the working folder are taken here, before the body
// changes anything.
UiTestEnvironment::UiTestEnvironment()
    : m_hadConfigHome(qEnvironmentVariableIsSet("XDG_CONFIG_HOME")),
      m_hadCacheHome(qEnvironmentVariableIsSet("XDG_CACHE_HOME")),
      m_oldWorkingFolder(QDir::currentPath())
{
#ifdef Q_OS_WIN
    addSystemFontsWhereThePlatformHasNone();
#endif
    initialiseApplication();
    m_oldConfigHome = qgetenv("XDG_CONFIG_HOME");
    QDir(m_dir.path()).mkpath(QStringLiteral("config"));
    QDir(m_dir.path()).mkpath(QStringLiteral("start"));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(path(QStringLiteral("config"))));
    // The game's folder is also looked for in Wine prefixes below the home folder: only the
    // test's own, never the user's.
    m_oldHome = qgetenv("HOME");
    m_oldWinePrefix = qgetenv("WINEPREFIX");
    m_hadWinePrefix = qEnvironmentVariableIsSet("WINEPREFIX");
    QDir(m_dir.path()).mkpath(QStringLiteral("home"));
    qputenv("HOME", QFile::encodeName(path(QStringLiteral("home"))));
    qunsetenv("WINEPREFIX");
    m_oldCacheHome = qgetenv("XDG_CACHE_HOME");
    qputenv("XDG_CACHE_HOME", QFile::encodeName(path(QStringLiteral("cache"))));
    // The user's data folder, which a first start may offer for the catalogue: the test's own.
    m_oldDataHome = qgetenv(DataHomeVariable);
    m_hadDataHome = qEnvironmentVariableIsSet(DataHomeVariable);
    qputenv(DataHomeVariable, QFile::encodeName(path(QStringLiteral("data"))));
    // The folder "start" has to exist by now, since changing into a missing folder fails and would
    // leave the test in the old one.
    QDir::setCurrent(workingFolder());
#ifdef Q_OS_WIN
    // The hash cache and the one-program lock live below LOCALAPPDATA: the test's own, so that
    // tests running side by side do not wait for each other's cache.
    m_oldLocalAppData = qgetenv("LOCALAPPDATA");
    QDir(m_dir.path()).mkpath(QStringLiteral("localappdata"));
    qputenv("LOCALAPPDATA", QFile::encodeName(path(QStringLiteral("localappdata"))));
    // The temporary folder's unique name becomes the key's name, so tests running at the same time
    // do not share settings.
    m_registryRoot = "Software\\Tavrolin-Test\\" + QFileInfo(m_dir.path()).fileName().toStdString();
    tavrolin::setDefaultRegistryRoot(m_registryRoot);
    qputenv("TAVROLIN_REGISTRY_ROOT", QByteArray::fromStdString(m_registryRoot));
#endif

    // The state of these classes is static and outlives an environment, so leftovers of an earlier
    // test are cleared before this one starts.
    ErrorBox::setAutoDismiss(true);
    ErrorBox::clearHistory();
    AboutBox::setAutoDismiss(true);
    AboutBox::resetShownCount();
    MessageDialog::clearAnswers();
    MessageDialog::clearHistory();

    m_watchdog.setInterval(200);
    // A modal dialog runs its own event loop, which still serves this timer, so the check runs
    // although the test itself is blocked in the dialog. Other modal windows fail the cast and
    // stay open.
    QObject::connect(&m_watchdog, &QTimer::timeout, [this] {
        auto* dialog = qobject_cast<MessageDialogWindow*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        const auto* text = dialog->findChild<QLabel*>(QStringLiteral("messageText"));
        // Noted before the dialog is closed. A dialog without the label adds an empty text, so it
        // still counts as unanswered.
        m_unanswered << (text ? text->text() : QString());
        qWarning("Unanswered message dialog closed: %s", qPrintable(m_unanswered.last()));
        dialog->reject();
    });
    m_watchdog.start();
}

void UiTestEnvironment::setDialogWatchdog(bool on)
{
    if (on)
        m_watchdog.start();
    else
        m_watchdog.stop();
}

// The windows go first, while the variables and the store still point to the test's own places, so
// that anything written on closing lands there. The working folder is left before m_dir removes
// the temporary folder, which happens after this body; Windows does not delete a folder that is
// some process's current one.
UiTestEnvironment::~UiTestEnvironment()
{
    stopApplication();
    MessageDialog::clearAnswers();
    QDir::setCurrent(m_oldWorkingFolder);
    if (m_hadConfigHome)
        qputenv("XDG_CONFIG_HOME", m_oldConfigHome);
    else
        qunsetenv("XDG_CONFIG_HOME");
    qputenv("HOME", m_oldHome);
    // Needs no other branch: the constructor unset the variable, which is already right if it was
    // unset before.
    if (m_hadWinePrefix)
        qputenv("WINEPREFIX", m_oldWinePrefix);
    if (m_hadCacheHome)
        qputenv("XDG_CACHE_HOME", m_oldCacheHome);
    else
        qunsetenv("XDG_CACHE_HOME");
    if (m_hadDataHome)
        qputenv(DataHomeVariable, m_oldDataHome);
    else
        qunsetenv(DataHomeVariable);
#ifdef Q_OS_WIN
    qputenv("LOCALAPPDATA", m_oldLocalAppData);
    tavrolin::setDefaultRegistryRoot("");
    qunsetenv("TAVROLIN_REGISTRY_ROOT");
    tavrolin::Win32RegistryBackend user;
    tavrolin::deleteKeyTree(user, user.rootKey(), m_registryRoot);
#endif
}

QString UiTestEnvironment::path(const QString& relative) const
{
    // filePath returns an absolute argument unchanged, so only a relative one stays below the
    // temporary folder.
    return QDir::toNativeSeparators(QDir(m_dir.path()).filePath(relative));
}

void UiTestEnvironment::writeFile(const QString& relative, const QByteArray& content) const
{
    const QString file = path(relative);
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile out(file);
    if (out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        out.write(content);
}

QByteArray UiTestEnvironment::readFile(const QString& relative) const
{
    QFile in(path(relative));
    // A file that is missing or cannot be opened reads the same as an empty one.
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

bool UiTestEnvironment::startApplication()
{
    createApplicationWindows();
    showMainWindow();
    // qWaitFor keeps the event loop running, which the activation needs in order to happen, and
    // returns as soon as the condition holds or after 5000 ms.
    return QTest::qWaitFor([] { return Form1->firstActivationDone(); }, 5000);
}

void UiTestEnvironment::stopApplication()
{
    // Lets the destructor call this also when the test started no windows.
    if (Form1)
        destroyApplicationWindows();
}

void UiTestEnvironment::writeSetting(const std::string& key, const std::string& name,
                                     const std::string& value)
{
    tavrolin::SettingsAccessor registry;
    registry.openKey(key, true);
    registry.writeString(name, value);
}

std::string UiTestEnvironment::readSetting(const std::string& key, const std::string& name)
{
    tavrolin::SettingsAccessor registry;
    registry.openKey(key, false);
    return registry.readString(name);
}

bool UiTestEnvironment::hasValue(const std::string& key, const std::string& name)
{
    const auto backend = tavrolin::openDefaultRegistry();
    const auto handle = backend->openKey(backend->rootKey(), key);
    if (!handle)
        return false;
    tavrolin::RegistryValue value;
    // The status decides and not the text, and it is kept so that the key can be closed before
    // returning.
    const bool found = backend->queryValue(*handle, name, value) == tavrolin::ValueStatus::Found;
    backend->closeKey(*handle);
    return found;
}

bool UiTestEnvironment::keyExists(const std::string& key)
{
    tavrolin::SettingsAccessor registry;
    return registry.keyExists(key);
}

// Both checks have to come before the reset: the list of unanswered dialogs dies with the
// environment, and its destructor clears the queued answers. An empty pointer is allowed and skips
// only the first check.
QString UiTestEnvironment::tearDown(std::unique_ptr<UiTestEnvironment>& environment)
{
    QStringList problems;
    if (environment && !environment->unansweredDialogs().isEmpty())
        problems << QStringLiteral("unanswered dialogs: ") +
                        environment->unansweredDialogs().join(QLatin1Char('|'));
    // A leftover answer means that an expected dialog never came up; two of them give "unused
    // answers: 2".
    if (const int unused = MessageDialog::pendingAnswers(); unused != 0)
        problems << QStringLiteral("unused answers: %1").arg(unused);
    environment.reset();
    return problems.join(QLatin1Char('\n'));
}
