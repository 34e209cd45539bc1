#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <memory>
#include <string>

// One test's world: a fresh temporary folder, the settings store and the cache inside it
// (XDG_CONFIG_HOME, XDG_CACHE_HOME; on Windows the store is a registry key of the test's own,
// also named in TAVROLIN_REGISTRY_ROOT for the programs it starts), the home folder "home"
// inside it (HOME; WINEPREFIX unset), the user's data folder "data" inside it (XDG_DATA_HOME,
// APPDATA on Windows),
// a working folder "start" inside it, the dialog hooks set to answer instead of waiting, and
// the program's windows when the test starts them. The destructor tears all of it down again.
class UiTestEnvironment {
public:
    UiTestEnvironment();
    ~UiTestEnvironment();
    UiTestEnvironment(const UiTestEnvironment&) = delete;
    UiTestEnvironment& operator=(const UiTestEnvironment&) = delete;

    bool isValid() const { return m_dir.isValid(); }
    // A path below the temporary folder, with the platform's separators.
    QString path(const QString& relative) const;
    // The working folder of the test: "start" below the temporary folder.
    QString workingFolder() const { return path(QStringLiteral("start")); }
    // Writes a file below the temporary folder, creating its folders.
    void writeFile(const QString& relative, const QByteArray& content) const;
    QByteArray readFile(const QString& relative) const;

    // Creates the windows, shows the main window and waits until its first activation ran.
    // Returns false when it did not run within a few seconds.
    bool startApplication();
    void stopApplication();

    // Direct access to the settings store (UTF-8 texts).
    static void writeSetting(const std::string& key, const std::string& name,
                             const std::string& value);
    static std::string readSetting(const std::string& key, const std::string& name);
    static bool hasValue(const std::string& key, const std::string& name);
    static bool keyExists(const std::string& key);

    // Message dialogs that came up although no answer was queued: the watchdog closed them
    // (result 2) so that the test does not hang. Empty in a test that queued all its answers.
    const QStringList& unansweredDialogs() const { return m_unanswered; }
    // Tests that drive a real message dialog themselves switch the watchdog off.
    void setDialogWatchdog(bool on);

    // Tears the environment down first, so that a failed check cannot leave the windows to the
    // next test, then reports what the test left unanswered or unused; empty when nothing.
    static QString tearDown(std::unique_ptr<UiTestEnvironment>& environment);

private:
    QTemporaryDir m_dir;
    QByteArray m_oldConfigHome;
    bool m_hadConfigHome = false;
    QByteArray m_oldHome;
    QByteArray m_oldWinePrefix;
    bool m_hadWinePrefix = false;
    QByteArray m_oldCacheHome;
    bool m_hadCacheHome = false;
    QByteArray m_oldDataHome;
    bool m_hadDataHome = false;
#ifdef Q_OS_WIN
    static constexpr const char* DataHomeVariable = "APPDATA";
#else
    static constexpr const char* DataHomeVariable = "XDG_DATA_HOME";
#endif
    QString m_oldWorkingFolder;
    QTimer m_watchdog;
    QStringList m_unanswered;
    std::string m_registryRoot; // Windows: the test's key below HKEY_CURRENT_USER
    QByteArray m_oldLocalAppData; // Windows
};
