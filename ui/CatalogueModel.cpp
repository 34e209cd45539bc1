#include "ui/CatalogueModel.h"

#include "catalogue/CatalogueNode.h"
#include "catalogue/CatalogueTree.h"
#include "ui/NodeNameValidator.h"

using tavrolin::CatalogueNode;

CatalogueModel::CatalogueModel(tavrolin::CatalogueTree& tree, QObject* parent)
    : QAbstractItemModel(parent), m_tree(tree)
{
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
    return node ? indexOf(node->parent()) : QModelIndex();
}

int CatalogueModel::rowCount(const QModelIndex& parent) const
{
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
    if (m_editCheck && !m_editCheck(node, text))
        return false;
    // A handler of the signal might remove the node; the persistent index notices.
    const QPersistentModelIndex edited(index);
    emit textEditAccepted(node, text);
    if (!edited.isValid())
        return false;
    m_tree.setText(node, text.toStdString());
    return true;
}

Qt::ItemFlags CatalogueModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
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

void CatalogueModel::aboutToBeCleared()
{
    beginResetModel();
}

void CatalogueModel::cleared()
{
    endResetModel();
}
