/*
 * Shows the current folder's path and its sub-folders as indented rows, and makes a row's folder
 * current when the row is opened. Keys and double-clicks end in openRow, which calls setDirectory;
 * that stores the cleaned path in m_directory, and fill then rebuilds the rows from it. Rows carry
 * their absolute path and level as item data, written by fill and read by folderAt and the
 * delegate. The current row is found again by comparing path strings, so paths must be spelled
 * alike in m_directory and in the rows.
 */
#include "ui/widgets/DirectoryListBox.h"

#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyle>
#include <QStyledItemDelegate>
#include <algorithm>
#include <filesystem>
#include <system_error>

namespace {

constexpr int RowHeight = 16;
constexpr int IndentPerLevel = 8;
constexpr int PathRole = Qt::UserRole;
constexpr int LevelRole = Qt::UserRole + 1;

// Rows 16 pixels high, each indented by its level below the root.
class FolderRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // A row at level 3 asks for 24 pixels more than its icon and text.
        const int indent = index.data(LevelRole).toInt() * IndentPerLevel;
        return {QStyledItemDelegate::sizeHint(option, index).width() + indent, RowHeight};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override
    {
        QStyleOptionViewItem shifted = option;
        // Only the left edge moves, so a deep row loses width instead of reaching past the list's
        // right edge.
        shifted.rect.setLeft(option.rect.left() + index.data(LevelRole).toInt() * IndentPerLevel);
        QStyledItemDelegate::paint(painter, shifted, index);
    }
};

QString cleanFolder(const QString& folder)
{
    // Dots, doubled and trailing separators go: "/home/a/../b/" becomes "/home/b". An absolute
    // path does not depend on the working folder.
    return QDir::cleanPath(QDir(QDir::currentPath()).absoluteFilePath(folder));
}

QString childPath(const QString& parent, const QString& name)
{
    // The root already ends in "/": "/" and "usr" give "/usr", not "//usr".
    return parent.endsWith(QLatin1Char('/')) ? parent + name : parent + QLatin1Char('/') + name;
}

bool isEnterKey(int key)
{
    // Qt reports the main key as Return and the keypad's as Enter.
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

} // namespace

DirectoryListBox::DirectoryListBox(QWidget* parent) : QListWidget(parent)
{
    // The view does not take ownership of a delegate; the parent given here deletes it.
    setItemDelegate(new FolderRowDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
    setIconSize(QSize(16, 16));
    setTextElideMode(Qt::ElideRight);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Set directly rather than through setDirectory, so construction emits no signal. fill needs
    // the path in place.
    m_directory = cleanFolder(QDir::currentPath());
    fill();
}

void DirectoryListBox::setDirectory(const QString& folder)
{
    const QString cleaned = cleanFolder(folder);
    // Compared before the member is overwritten. The rows are rebuilt even for the same folder,
    // but the signal is sent only for a different one, and after fill, so a receiver finds the new
    // rows.
    const bool changed = cleaned != m_directory;
    m_directory = cleaned;
    fill();
    if (changed)
        emit directoryChanged(m_directory);
}

void DirectoryListBox::reread()
{
    fill();
}

QString DirectoryListBox::folderAt(int row) const
{
    // item() gives null for a row outside the list, such as -1; the empty string then tells
    // openRow to do nothing.
    const QListWidgetItem* entry = item(row);
    return entry ? entry->data(PathRole).toString() : QString();
}

int DirectoryListBox::directoryRow() const
{
    for (int row = 0; row < count(); ++row) {
        if (folderAt(row) == m_directory)
            return row;
    }
    return -1;
}

void DirectoryListBox::openRow(int row)
{
    // A copy of the path, since fill deletes the items while the rows are rebuilt.
    const QString folder = folderAt(row);
    if (folder.isEmpty())
        return;
    if (QFileInfo(folder).isDir())
        setDirectory(folder);
    else
        fill();
}

bool DirectoryListBox::canRead(const QString& folder)
{
    namespace fs = std::filesystem;
    // With an error_code these calls report failure through it instead of throwing.
    std::error_code error;
    const fs::path path(QFile::encodeName(folder).toStdString());
    if (!fs::is_directory(path, error))
        return false;
    // Opening the listing is the real test: a folder can exist and still refuse to be read.
    fs::directory_iterator entries(path, error);
    return !error;
}

QStringList DirectoryListBox::subFolders(const QString& folder)
{
    QStringList names =
        QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::NoSort);
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        // Names that differ only in case are ordered by the exact comparison, so the order is the
        // same on each read: "b", "a", "A" become "A", "a", "b".
        const int order = a.compare(b, Qt::CaseInsensitive);
        return order != 0 ? order < 0 : a < b;
    });
    return names;
}

void DirectoryListBox::fill()
{
    const QIcon openFolder = style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closedFolder = style()->standardIcon(QStyle::SP_DirClosedIcon);
    const auto addRow = [&](const QString& text, const QString& path, int level, bool onPath) {
        // Passing the list as parent appends the item to it, so the order of the calls is the
        // order of the rows.
        auto* row = new QListWidgetItem(onPath ? openFolder : closedFolder, text, this);
        row->setData(PathRole, path);
        row->setData(LevelRole, level);
        row->setToolTip(QDir::toNativeSeparators(path));
    };

    clear();
    // The path from the root down to the current folder.
    QString path = QStringLiteral("/");
    // "/home/user" splits into "home" and "user": with the root that makes levels 0 to 2, and the
    // sub-folders get level 3. For "/" there are no parts, and the sub-folders get level 1.
    QStringList parts = m_directory.split(QLatin1Char('/'), Qt::SkipEmptyParts);
#ifdef Q_OS_WIN
    // The root is the folder's drive: "C:/".
    if (!parts.isEmpty() && parts.first().size() == 2 && parts.first().endsWith(QLatin1Char(':')))
        path = parts.takeFirst().toUpper() + QLatin1Char('/');
#endif
    // The root reads as the system writes it ("C:\" on Windows); its path keeps "/".
    addRow(QDir::toNativeSeparators(path), path, 0, true);
    for (int level = 0; level < parts.size(); ++level) {
        path = childPath(path, parts[level]);
        addRow(parts[level], path, level + 1, true);
    }
    // Its sub-folders, one level deeper.
    for (const QString& name : subFolders(m_directory))
        addRow(name, childPath(m_directory, name), static_cast<int>(parts.size()) + 1, false);

    // clear() dropped the highlight with the old rows, so it is set anew.
    const int current = directoryRow();
    setCurrentRow(current);
    scrollToItem(item(current), QAbstractItemView::PositionAtCenter);
}

void DirectoryListBox::keyPressEvent(QKeyEvent* event)
{
    // Enter opens the highlighted row; so does the right arrow, which a keyboard user can also
    // use while Enter confirms the dialog. The left arrow goes up to the parent folder.
    if (isEnterKey(event->key()) || event->key() == Qt::Key_Right) {
        openRow(currentRow());
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Left) {
        // The path rows come first, so the row above the current folder's is its parent. At the
        // root, row 0, nothing opens, but the key is still used up.
        const int row = directoryRow();
        if (row > 0)
            openRow(row - 1);
        event->accept();
        return;
    }
    QListWidget::keyPressEvent(event);
}

void DirectoryListBox::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QListWidgetItem* row = itemAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && row) {
        // The local variable hides QListWidget::row, hence this->. The item must not be used after
        // openRow, which can delete it by rebuilding the list.
        openRow(this->row(row));
        event->accept();
        return;
    }
    QListWidget::mouseDoubleClickEvent(event);
}
