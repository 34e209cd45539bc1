/*
 * Adapts the catalogue tree to Qt's item views, with the node pointer stored inside each index so
 * that lookups go straight to the tree. Changes come back the other way: the tree calls the
 * observer methods in pairs, before and after a change, and these become the begin and end calls
 * that Qt needs around it. An in-place edit is cleaned, checked and announced before its text
 * reaches the tree. A drop is decoded and tested here, then handed on as a signal that carries the
 * target row.
 */
#include "ui/CatalogueModel.h"

#include "catalogue/CatalogueNode.h"
#include "catalogue/CatalogueTree.h"
#include "ui/NodeNameValidator.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QIODevice>
#include <QMimeData>

namespace {

// The drag of a node: the program's process and model, then the rows from the top level down.
const QString NodeMimeType = QStringLiteral("application/x-tavrolin-catalogue-node");

} // namespace

using tavrolin::CatalogueNode;

CatalogueModel::CatalogueModel(tavrolin::CatalogueTree& tree, QObject* parent)
    : QAbstractItemModel(parent), m_tree(tree)
{
    // From here on the tree's notices reach this model. The tree has to outlive it, since the
    // destructor still calls into the tree.
    m_tree.addObserver(this);
}

CatalogueModel::~CatalogueModel()
{
    m_tree.removeObserver(this);
}

CatalogueNode* CatalogueModel::nodeAt(const QModelIndex& index)
{
    return index.isValid() ? static_cast<CatalogueNode*>(index.internalPointer()) : nullptr;
}

QModelIndex CatalogueModel::indexOf(const CatalogueNode* node) const
{
    if (!node)
        return {};
    // The row is the node's place at this moment. A plain index kept across an insert or a removal
    // may go stale, so longer-lived ones need a QPersistentModelIndex.
    return createIndex(node->index(), 0, const_cast<CatalogueNode*>(node));
}

QModelIndex CatalogueModel::index(int row, int column, const QModelIndex& parent) const
{
    if (column != 0 || row < 0 || (parent.isValid() && parent.column() != 0))
        return {};
    if (const CatalogueNode* parentNode = nodeAt(parent)) {
        if (row >= parentNode->childCount())
            return {};
        return createIndex(row, 0, parentNode->child(row));
    }
    if (row >= m_tree.topLevelCount())
        return {};
    return createIndex(row, 0, m_tree.topLevelNode(row));
}

QModelIndex CatalogueModel::parent(const QModelIndex& child) const
{
    const CatalogueNode* node = nodeAt(child);
    // A top-level node has no parent node, and indexOf turns that null into the invalid index,
    // which is how Qt names the root.
    return node ? indexOf(node->parent()) : QModelIndex();
}

int CatalogueModel::rowCount(const QModelIndex& parent) const
{
    // The invalid index has column -1, so it passes this test and gets the top-level count below.
    if (parent.column() > 0)
        return 0;
    if (const CatalogueNode* node = nodeAt(parent))
        return node->childCount();
    return m_tree.topLevelCount();
}

int CatalogueModel::columnCount(const QModelIndex&) const
{
    return 1;
}

bool CatalogueModel::hasChildren(const QModelIndex& parent) const
{
    return rowCount(parent) > 0;
}

QVariant CatalogueModel::data(const QModelIndex& index, int role) const
{
    const CatalogueNode* node = nodeAt(index);
    if (!node)
        return {};
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return QString::fromStdString(node->text());
    return m_decoration ? m_decoration->nodeData(*node, role) : QVariant();
}

void CatalogueModel::setDecoration(const CatalogueNodeDecoration* decoration)
{
    // No signal goes out here: views keep what they have painted until decorationChanged or
    // another update reaches them.
    m_decoration = decoration;
}

void CatalogueModel::setEditCheck(EditCheck check)
{
    m_editCheck = std::move(check);
}

void CatalogueModel::decorationChanged(const CatalogueNode* node)
{
    const QModelIndex changed = indexOf(node);
    emit dataChanged(changed, changed,
                     {Qt::FontRole, Qt::DecorationRole, Qt::ToolTipRole,
                      Qt::AccessibleDescriptionRole});
}

bool CatalogueModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    CatalogueNode* node = nodeAt(index);
    if (!node || role != Qt::EditRole)
        return false;
    // Leading blanks, tabs and control characters would come back from the file as levels, and
    // a line break or a zero would split or end the line: the node never takes them.
    const QString text = NodeNameValidator::acceptedEditText(value.toString());
    // The check sees the cleaned text, not what was typed. A refusal ends the edit before the
    // signal, so handlers hear only of edits that passed.
    if (m_editCheck && !m_editCheck(node, text))
        return false;
    // A handler of the signal might remove the node; the persistent index notices.
    const QPersistentModelIndex edited(index);
    emit textEditAccepted(node, text);
    if (!edited.isValid())
        return false;
    // A handler may have given the node its text already, through the owner of the tree.
    if (node->text() != text.toStdString())
        m_tree.setText(node, text.toStdString());
    return true;
}

Qt::ItemFlags CatalogueModel::flags(const QModelIndex& index) const
{
    // The top level takes drops, as a group does.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsDragEnabled |
           Qt::ItemIsDropEnabled;
}

Qt::DropActions CatalogueModel::supportedDragActions() const
{
    return Qt::MoveAction;
}

Qt::DropActions CatalogueModel::supportedDropActions() const
{
    return Qt::MoveAction;
}

QStringList CatalogueModel::mimeTypes() const
{
    return {NodeMimeType};
}

QMimeData* CatalogueModel::mimeData(const QModelIndexList& indexes) const
{
    const CatalogueNode* node = indexes.isEmpty() ? nullptr : nodeAt(indexes.first());
    if (!node)
        return nullptr;
    QByteArray encoded;
    QDataStream out(&encoded, QIODevice::WriteOnly);
    // The model's address means something only within one process, so the process id goes with it.
    out << qint64(QCoreApplication::applicationPid()) << quint64(quintptr(this));
    QList<qint32> rows;
    // Walking up and prepending gives the path from the top: the third child of the second
    // top-level node becomes 1, 2.
    for (const CatalogueNode* up = node; up; up = up->parent())
        rows.prepend(up->index());
    out << rows;
    auto* data = new QMimeData;
    data->setData(NodeMimeType, encoded);
    return data;
}

CatalogueNode* CatalogueModel::draggedNode(const QMimeData* data) const
{
    if (!data || !data->hasFormat(NodeMimeType))
        return nullptr;
    QDataStream in(data->data(NodeMimeType));
    qint64 process = 0;
    quint64 model = 0;
    QList<qint32> rows;
    in >> process >> model >> rows;
    // A drag from another copy of the program, or another model, names rows of another tree.
    if (in.status() != QDataStream::Ok || process != QCoreApplication::applicationPid() ||
        model != quint64(quintptr(this)) || rows.isEmpty())
        return nullptr;
    CatalogueNode* node = nullptr;
    // The walk starts at null, which stands for the top level, and checks each row against the
    // tree as it is now, so a path that no longer fits yields no node.
    for (const qint32 row : rows) {
        if (row < 0 || row >= m_tree.childCountOf(node))
            return nullptr;
        node = m_tree.childOf(node, row);
    }
    return node;
}

bool CatalogueModel::dropPlace(const QMimeData* data, int row, const QModelIndex& parent,
                               CatalogueNode*& node, int& moveRow) const
{
    node = draggedNode(data);
    if (!node || (parent.isValid() && parent.model() != this))
        return false;
    CatalogueNode* newParent = nodeAt(parent);
    const int count = m_tree.childCountOf(newParent);
    // Dropped onto a node: it becomes its last child.
    moveRow = row < 0 || row > count ? count : row;
    // Qt's row counts the dragged node itself, the tree's does not. With children A, B, C,
    // dropping A between B and C arrives as row 2 and becomes 1, which gives B, A, C.
    if (node->parent() == newParent && node->index() < moveRow)
        --moveRow;
    return m_tree.canMove(node, newParent, moveRow);
}

bool CatalogueModel::canDropMimeData(const QMimeData* data, Qt::DropAction action, int row,
                                     int, const QModelIndex& parent) const
{
    CatalogueNode* node = nullptr;
    int moveRow = 0;
    return action == Qt::MoveAction && dropPlace(data, row, parent, node, moveRow);
}

bool CatalogueModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int,
                                  const QModelIndex& parent)
{
    CatalogueNode* node = nullptr;
    int moveRow = 0;
    if (action != Qt::MoveAction || !dropPlace(data, row, parent, node, moveRow))
        return false;
    // Persistent indexes follow their nodes if a handler changes the tree before it makes the
    // move.
    emit moveRequested(QPersistentModelIndex(indexOf(node)), QPersistentModelIndex(parent),
                       moveRow);
    // True means the request was passed on, not that the node moved. After a move drag a view asks
    // the model to remove the source rows; removeRows is not overridden and refuses, so the node
    // is not deleted.
    return true;
}

void CatalogueModel::nodeAboutToBeAdded(CatalogueNode* parent, int row)
{
    beginInsertRows(indexOf(parent), row, row);
}

void CatalogueModel::nodeAdded(CatalogueNode*)
{
    endInsertRows();
}

void CatalogueModel::nodeAboutToBeRemoved(CatalogueNode* node)
{
    // This relies on the node still hanging in the tree, as its parent and row are read from it.
    beginRemoveRows(indexOf(node->parent()), node->index(), node->index());
}

void CatalogueModel::nodeRemoved(CatalogueNode*, int)
{
    endRemoveRows();
}

void CatalogueModel::textChanged(CatalogueNode* node)
{
    const QModelIndex changed = indexOf(node);
    emit dataChanged(changed, changed, {Qt::DisplayRole, Qt::EditRole});
}

void CatalogueModel::nodeAboutToBeMoved(CatalogueNode* node, CatalogueNode* newParent, int row)
{
    // Qt counts the destination among the children as they are before the move.
    const int destination = node->parent() == newParent && row > node->index() ? row + 1 : row;
    // With A, B, C, moving A to row 1 gives destination 2, the gap before C. Moving A to row 0
    // gives 0, where it already stands, and beginMoveRows returns false.
    m_moveAnnounced = beginMoveRows(indexOf(node->parent()), node->index(), node->index(),
                                    indexOf(newParent), destination);
}

void CatalogueModel::nodeMoved(CatalogueNode*)
{
    // Calling endMoveRows without an accepted beginMoveRows would corrupt the model's bookkeeping
    // of changes.
    if (m_moveAnnounced)
        endMoveRows();
    m_moveAnnounced = false;
}

void CatalogueModel::aboutToBeCleared()
{
    // Clearing is announced as one reset instead of row by row, so views drop their indexes and
    // persistent ones become invalid.
    beginResetModel();
}

void CatalogueModel::cleared()
{
    endResetModel();
}
