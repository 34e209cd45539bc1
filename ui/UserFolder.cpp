/*
 * Finds the per-user data folder and prepares it as the working folder. The folder is created and
 * seeded before it is entered, and an empty path, meaning no known place, fails before anything is
 * touched.
 */
#include "ui/UserFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

bool takeUserFolderOption(QStringList& arguments)
{
    const qsizetype before = arguments.size();
    // Runs backwards so that a removal shifts only entries already checked, and stops at 1 to keep
    // the program's name.
    for (qsizetype at = arguments.size() - 1; at >= 1; --at) {
        if (arguments.at(at) == QLatin1String(UserFolderOption))
            arguments.removeAt(at);
    }
    return arguments.size() != before;
}

QString userDataFolder()
{
#ifdef Q_OS_WIN
    const QString roaming = qEnvironmentVariable("APPDATA");
    if (roaming.isEmpty())
        return {};
    return QDir::toNativeSeparators(QDir(roaming).filePath(QStringLiteral("Tavrolin")));
#else
    // XDG base directories: an unset, empty or relative XDG_DATA_HOME means the default.
    QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    // An empty string is not absolute either, so this one test covers all three cases.
    if (!QDir::isAbsolutePath(dataHome)) {
        const QString home = qEnvironmentVariable("HOME");
        if (home.isEmpty())
            return {};
        dataHome = QDir(home).filePath(QStringLiteral(".local/share"));
    }
    return QDir(dataHome).filePath(QStringLiteral("tavrolin"));
#endif
}

QString shippedReadme()
{
    const QDir programFolder(QCoreApplication::applicationDirPath());
#ifdef Q_OS_WIN
    return programFolder.filePath(QStringLiteral("Readme.txt"));
#else
    return programFolder.filePath(QStringLiteral("../share/tavrolin/Readme.txt"));
#endif
}

bool enterUserFolder(const QString& folder, const QString& readme)
{
    return makeUserFolder(folder, readme) && QDir::setCurrent(folder);
}

bool makeUserFolder(const QString& folder, const QString& readme)
{
    if (folder.isEmpty())
        return false;
    QDir dir(folder);
    // Only a folder made here gets the starting catalogue; an existing one without Campaigns.itm
    // is left so.
    if (!dir.exists()) {
        if (!QDir().mkpath(folder))
            return false;
        // A new user starts with the groups to add campaigns to, and without the message about
        // a missing Campaigns.itm. The catalogue's lines end in CR LF.
        QSaveFile catalogue(dir.filePath(QStringLiteral("Campaigns.itm")));
        // A catalogue that cannot be written does not fail the call. The file takes its final name
        // only at commit, so no half-written one appears.
        if (catalogue.open(QIODevice::WriteOnly)) {
            catalogue.write("Alternative Kampagnen\r\nBackups\r\n");
            catalogue.commit();
        }
    }
    const QString ownReadme = dir.filePath(QStringLiteral("Readme.txt"));
    if (!QFileInfo::exists(ownReadme) && QFileInfo(readme).isFile())
        QFile::copy(readme, ownReadme);
    return true;
}
