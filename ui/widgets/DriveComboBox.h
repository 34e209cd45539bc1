#pragma once

#include <QComboBox>
#include <QHash>
#include <QList>
#include <QString>
#include <functional>

// One drive of the drive box: a mounted file system that a user would pick.
struct DriveEntry {
    QString rootPath; // absolute, no trailing separator except for the root "/"
    QString name;     // volume label, or a name that tells the drive apart
};

// The drive box: lists the drives of the machine, each shown by its root path and its name, and
// reports the selected one by its root path. On Linux the drives are the root file system, the
// home mounts and the media mounts; the root file system "/" stands for the system drive and is
// always listed. It also remembers the folder last used on each drive in this run.
class DriveComboBox : public QComboBox {
    Q_OBJECT
public:
    using DriveSource = std::function<QList<DriveEntry>()>;

    explicit DriveComboBox(QWidget* parent = nullptr);

    // The system drive: the root of the file system.
    static QString systemDrive();
    // The mounted file systems from QStorageInfo, without pseudo file systems.
    static QList<DriveEntry> mountedDrives();
    // Test hook: where the list of drives comes from; an empty function restores mountedDrives.
    // Takes effect at the next refresh().
    static void setDriveSource(DriveSource source);

    // Reads the drives again. The selected drive stays selected while it is still there, else
    // the system drive is selected; either way without a change signal.
    void refresh();

    // Root path of the selected drive.
    QString drive() const;
    // Selects the drive with that root path; a change of the selection emits the change signal
    // (currentIndexChanged). Returns false when no listed drive has that root.
    bool setDrive(const QString& rootPath);
    // Selects the drive with that root path without the change signal.
    void setDriveQuietly(const QString& rootPath);

    // The listed drive that holds the folder: the one with the longest root path above it.
    QString driveOf(const QString& folder) const;
    // Notes the folder as the one last used on its drive.
    void rememberFolder(const QString& folder);
    // The folder last used on the drive in this run, or the drive's root.
    QString folderOnDrive(const QString& rootPath) const;

    // The text shown for a drive.
    static QString caption(const DriveEntry& drive);

private:
    void fill(const QList<DriveEntry>& drives, const QString& selected);

    QList<DriveEntry> m_drives;
    QHash<QString, QString> m_lastFolders;
};
