#include "ui/widgets/DriveComboBox.h"

#include <QAbstractItemView>
#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QSignalBlocker>
#include <QStorageInfo>
#include <algorithm>

namespace {

DriveComboBox::DriveSource& driveSource()
{
    static DriveComboBox::DriveSource source;
    return source;
}

// File systems that hold no user files: kernel interfaces, memory file systems, package images.
bool isPseudoFileSystem(const QByteArray& type)
{
    static const QSet<QByteArray> pseudo = {
        "autofs",     "binfmt_misc", "bpf",         "cgroup",         "cgroup2", "configfs",
        "debugfs",    "devpts",      "devtmpfs",    "efivarfs",       "fusectl", "hugetlbfs",
        "mqueue",     "nsfs",        "proc",        "pstore",         "ramfs",   "rpc_pipefs",
        "securityfs", "squashfs",    "sysfs",       "tmpfs",          "tracefs", "overlay",
        "nfsd",       "selinuxfs",   "fuse.portal", "fuse.gvfsd-fuse"};
    return pseudo.contains(type);
}

// Mount points a user would pick a folder on: home folders and removable or extra media.
bool isUserMountPoint(const QString& root)
{
    static const QStringList parents = {QStringLiteral("/home/"), QStringLiteral("/media/"),
                                        QStringLiteral("/run/media/"), QStringLiteral("/mnt/")};
    if (root == QLatin1String("/home"))
        return true;
    return std::any_of(parents.begin(), parents.end(),
                       [&](const QString& parent) { return root.startsWith(parent); });
}

QString cleanRoot(const QString& path)
{
    return QDir::cleanPath(QDir::fromNativeSeparators(path));
}

#ifdef Q_OS_WIN
// Drive letters and paths on Windows are the same in any case.
constexpr Qt::CaseSensitivity PathCase = Qt::CaseInsensitive;
#else
constexpr Qt::CaseSensitivity PathCase = Qt::CaseSensitive;
#endif

// True when folder lies on or below root ("/", "C:/", "/media/stick").
bool isOnDrive(const QString& folder, const QString& root)
{
    if (root.endsWith(QLatin1Char('/')))
        return folder.startsWith(root, PathCase) ||
               folder.compare(root.chopped(1), PathCase) == 0;
    return folder.compare(root, PathCase) == 0 ||
           folder.startsWith(root + QLatin1Char('/'), PathCase);
}

} // namespace

DriveComboBox::DriveComboBox(QWidget* parent) : QComboBox(parent)
{
    refresh();
}

QString DriveComboBox::systemDrive()
{
#ifdef Q_OS_WIN
    // The drive Windows runs from, as a root path: "C:/".
    QString drive = qEnvironmentVariable("SystemDrive");
    if (drive.size() != 2 || drive.at(1) != QLatin1Char(':'))
        drive = QStringLiteral("C:");
    return drive.toUpper() + QLatin1Char('/');
#else
    return QStringLiteral("/");
#endif
}

QList<DriveEntry> DriveComboBox::mountedDrives()
{
    QList<DriveEntry> drives;
#ifdef Q_OS_WIN
    // Every drive letter that holds a volume is the user's: "C:/", "D:/", ...
    for (const QStorageInfo& storage : QStorageInfo::mountedVolumes()) {
        const QString root = cleanRoot(storage.rootPath());
        if (!storage.isValid() || root.size() != 3 || root.at(1) != QLatin1Char(':'))
            continue;
        QString name = storage.name();
        if (name.isEmpty())
            name = QString::fromLatin1(storage.fileSystemType());
        drives.append({root.toUpper(), name});
    }
#else
    for (const QStorageInfo& storage : QStorageInfo::mountedVolumes()) {
        if (!storage.isValid())
            continue;
        const QString root = cleanRoot(storage.rootPath());
        if (root != systemDrive() &&
            (isPseudoFileSystem(storage.fileSystemType()) || !isUserMountPoint(root)))
            continue;
        QString name = storage.name();
        if (name.isEmpty())
            name = QFileInfo(QString::fromLocal8Bit(storage.device())).fileName();
        if (name.isEmpty())
            name = QString::fromLatin1(storage.fileSystemType());
        drives.append({root, name});
    }
#endif
    // In a chroot or container the root may be no mount of its own; it is a drive all the same.
    const bool hasSystemDrive = std::any_of(drives.begin(), drives.end(), [](const DriveEntry& d) {
        return d.rootPath == systemDrive();
    });
    if (!hasSystemDrive)
        drives.prepend({systemDrive(), QStringLiteral("System")});
    return drives;
}

void DriveComboBox::setDriveSource(DriveSource source)
{
    driveSource() = std::move(source);
}

void DriveComboBox::refresh()
{
    fill(driveSource() ? driveSource()() : mountedDrives(), drive());
}

void DriveComboBox::fill(const QList<DriveEntry>& drives, const QString& selected)
{
    QList<DriveEntry> listed;
    listed.append({systemDrive(), QString()});
    for (const DriveEntry& entry : drives) {
        const QString root = cleanRoot(entry.rootPath);
        const auto same = std::find_if(listed.begin(), listed.end(), [&](const DriveEntry& known) {
            return known.rootPath.compare(root, PathCase) == 0;
        });
        if (same == listed.end())
            listed.append({root, entry.name});
        else if (same->name.isEmpty())
            same->name = entry.name;
    }
    if (listed.front().name.isEmpty())
        listed.front().name = QStringLiteral("System");
    // The system drive first, then the others by root path.
    std::sort(listed.begin() + 1, listed.end(),
              [](const DriveEntry& a, const DriveEntry& b) { return a.rootPath < b.rootPath; });

    const QSignalBlocker quiet(this);
    m_drives = listed;
    clear();
    for (const DriveEntry& entry : m_drives)
        addItem(caption(entry), entry.rootPath);
    const int index = findData(selected);
    setCurrentIndex(index >= 0 ? index : 0);
    // The popup may be wider than the box, so that long mount paths can be read.
    view()->setMinimumWidth(view()->sizeHintForColumn(0) + 8);
}

QString DriveComboBox::caption(const DriveEntry& drive)
{
    // As the system writes it: "C:\  [Daten]" on Windows, "/media/usb  [USB]" elsewhere.
    return QStringLiteral("%1  [%2]").arg(QDir::toNativeSeparators(drive.rootPath), drive.name);
}

QString DriveComboBox::drive() const
{
    const QString root = currentData().toString();
    return root.isEmpty() ? systemDrive() : root;
}

bool DriveComboBox::setDrive(const QString& rootPath)
{
    const int index = findData(cleanRoot(rootPath));
    if (index < 0)
        return false;
    setCurrentIndex(index);
    return true;
}

void DriveComboBox::setDriveQuietly(const QString& rootPath)
{
    const QSignalBlocker quiet(this);
    setDrive(rootPath);
}

QString DriveComboBox::driveOf(const QString& folder) const
{
    // The longest root that holds the folder; the system drive only where none does. Drive
    // letters' roots are all as long as the system drive's, so it cannot be the first bid.
    const QString path = cleanRoot(folder);
    QString best;
    for (const DriveEntry& entry : m_drives) {
        if (isOnDrive(path, entry.rootPath) && entry.rootPath.size() > best.size())
            best = entry.rootPath;
    }
    return best.isEmpty() ? systemDrive() : best;
}

void DriveComboBox::rememberFolder(const QString& folder)
{
    m_lastFolders.insert(driveOf(folder), cleanRoot(folder));
}

QString DriveComboBox::folderOnDrive(const QString& rootPath) const
{
    const QString root = cleanRoot(rootPath);
    return m_lastFolders.value(root, root);
}
