#pragma once

#include "catalogue/CatalogueObserver.h"

#include <QAbstractItemModel>
#include <QPersistentModelIndex>
#include <functional>

namespace tavrolin {
class CatalogueNode;
class CatalogueTree;
} // namespace tavrolin

// How a node looks beyond its text: font, picture, tool tip, accessible description. Gives an
// invalid QVariant for what it leaves as it is.
class CatalogueNodeDecoration {
public:
    virtual ~CatalogueNodeDecoration() = default;
    virtual QVariant nodeData(const tavrolin::CatalogueNode& node, int role) const = 0;
};

// Shows the one catalogue tree to Qt's views without copying it: every index points at its node,
// and the tree's change notices become the model's signals. Node texts can be edited in place.
class CatalogueModel : public QAbstractItemModel, private tavrolin::CatalogueObserver {
    Q_OBJECT
public:
    explicit CatalogueModel(tavrolin::CatalogueTree& tree, QObject* parent = nullptr);
    ~CatalogueModel() override;

    tavrolin::CatalogueTree& tree() const { return m_tree; }
    // The node of an index; nullptr for the invalid index.
    static tavrolin::CatalogueNode* nodeAt(const QModelIndex& index);
    // The index of a node; the invalid index for nullptr.
    QModelIndex indexOf(const tavrolin::CatalogueNode* node) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Nodes are dragged within the tree to move them: the drag carries the node's place and
    // this model's identity, and a drop asks for the move through moveRequested instead of
    // making it, so that the window can check and record it first.
    Qt::DropActions supportedDragActions() const override;
    Qt::DropActions supportedDropActions() const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                         const QModelIndex& parent) const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;

    // Asked before an in-place edit is accepted, with the text the node would take; false
    // refuses the edit, and the node keeps its text.
    using EditCheck = std::function<bool(tavrolin::CatalogueNode* node, const QString& newText)>;
    void setEditCheck(EditCheck check);

    // The decoration asked for every role but the text; nullptr for none. Not owned.
    void setDecoration(const CatalogueNodeDecoration* decoration);
    // The decoration of a node changed.
    void decorationChanged(const tavrolin::CatalogueNode* node);

signals:
    // An in-place edit of a node text was accepted; sent before the node takes the new text.
    void textEditAccepted(tavrolin::CatalogueNode* node, const QString& newText);
    // A node was dropped: it should go to row among the children of newParent (the invalid
    // index: the top level), row counted without the node, as CatalogueTree::move takes it.
    void moveRequested(const QPersistentModelIndex& node, const QPersistentModelIndex& newParent,
                       int row);

private:
    void nodeAboutToBeAdded(tavrolin::CatalogueNode* parent, int row) override;
    void nodeAdded(tavrolin::CatalogueNode* node) override;
    void nodeAboutToBeRemoved(tavrolin::CatalogueNode* node) override;
    void nodeRemoved(tavrolin::CatalogueNode* parent, int row) override;
    void textChanged(tavrolin::CatalogueNode* node) override;
    void nodeAboutToBeMoved(tavrolin::CatalogueNode* node, tavrolin::CatalogueNode* newParent,
                            int row) override;
    void nodeMoved(tavrolin::CatalogueNode* node) override;
    void aboutToBeCleared() override;
    // The node a drag carries, when it comes from this model; else nullptr.
    tavrolin::CatalogueNode* draggedNode(const QMimeData* data) const;
    // Where a drop at row of parent puts the node, as CatalogueTree::move counts; false where
    // it cannot go there.
    bool dropPlace(const QMimeData* data, int row, const QModelIndex& parent,
                   tavrolin::CatalogueNode*& node, int& moveRow) const;
    void cleared() override;

    tavrolin::CatalogueTree& m_tree;
    const CatalogueNodeDecoration* m_decoration = nullptr;
    EditCheck m_editCheck;
    // Whether the view was told of the running move: a move to where the node stands is none.
    bool m_moveAnnounced = false;
};
