#pragma once

#include <QListWidget>
#include <QString>
#include <QStringList>

// The folder list: the path of its current folder from the root down, one row per level, then
// the current folder's sub-folders sorted by name. The current folder's row is highlighted after
// each move. A double-click, Enter or the right arrow on a row makes that row's folder the
// current one, the left arrow goes up one level; the other keys only move the highlight. There is
// always exactly one current folder.
class DirectoryListBox : public QListWidget {
    Q_OBJECT
public:
    explicit DirectoryListBox(QWidget* parent = nullptr);

    // The current folder: absolute, without a trailing separator except at the root.
    QString directory() const { return m_directory; }
    // Makes the folder current and reads it; a relative path counts from the working folder.
    void setDirectory(const QString& folder);
    // Reads the current folder's sub-folders again, keeping the folder.
    void reread();

    // The folder that a row stands for.
    QString folderAt(int row) const;
    // The row of the current folder.
    int directoryRow() const;
    // Makes the row's folder current. A folder that has gone meanwhile is not entered; the list
    // is read again instead.
    void openRow(int row);

    // True when the folder exists and its entries can be listed.
    static bool canRead(const QString& folder);
    // The sub-folders of a folder, hidden ones included, sorted by name without regard to case.
    static QStringList subFolders(const QString& folder);

signals:
    // The current folder changed, by the user's choice of a row or by setDirectory.
    void directoryChanged(const QString& folder);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void fill();

    QString m_directory;
};
