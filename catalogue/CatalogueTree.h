#pragma once

#include "catalogue/CatalogueFileStamp.h"
#include "catalogue/CatalogueNode.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tavrolin {

class CatalogueObserver;

// The catalogue: an ordered forest of nodes. The only copy in memory; views observe it.
// Nodes are appended, deleted, renamed or moved by hand; never sorted.
class CatalogueTree {
public:
    CatalogueTree() = default;
    CatalogueTree(const CatalogueTree&) = delete;
    CatalogueTree& operator=(const CatalogueTree&) = delete;
    ~CatalogueTree();

    int topLevelCount() const { return m_root.childCount(); }
    CatalogueNode* topLevelNode(int row) const;
    // The children of parent, or the top-level nodes where parent is nullptr.
    int childCountOf(const CatalogueNode* parent) const
    {
        return parent ? parent->childCount() : topLevelCount();
    }
    CatalogueNode* childOf(const CatalogueNode* parent, int row) const
    {
        return parent ? parent->child(row) : topLevelNode(row);
    }
    // Number of all nodes at all levels.
    int nodeCount() const { return m_nodeCount; }
    // Node at a place in tree order; throws Error("Ungültiger Index") outside the tree.
    CatalogueNode* nodeByAbsoluteIndex(int absoluteIndex) const;
    // The later siblings of a node, or the top-level list, in order.
    const std::vector<std::unique_ptr<CatalogueNode>>& siblingsOf(const CatalogueNode* node) const;

    // Appends after the last sibling of node; with no node, as the last top-level node.
    CatalogueNode* addLastSibling(CatalogueNode* node, std::string text);
    // Appends as the last child of node; with no node, as the last top-level node.
    CatalogueNode* addLastChild(CatalogueNode* node, std::string text);
    // Inserts a node at row among the children of parent (nullptr: the top level); later
    // siblings' indexes rise by one. row must lie within 0 to that count.
    CatalogueNode* insertChild(CatalogueNode* parent, int row, std::string text);
    // Removes the node with its whole subtree; later siblings' indexes drop by one.
    void remove(CatalogueNode* node);
    void setText(CatalogueNode* node, std::string text);
    // Moves the node with its subtree to row among the children of newParent (nullptr: the top
    // level), row counting them without the node. False, changing nothing, where newParent is
    // the node or lies below it, or row lies outside 0 to that count.
    bool canMove(const CatalogueNode* node, const CatalogueNode* newParent, int row) const;
    void move(CatalogueNode* node, CatalogueNode* newParent, int row);
    void clear();

    // Calls visit for every node in depth-first pre-order until it returns false.
    void forEachInTreeOrder(const std::function<bool(CatalogueNode*)>& visit) const;

    // What the catalogue file held when this tree was loaded from it or last saved to it; kept
    // by catalogue_file (CatalogueFile.h).
    const CatalogueFileStamp& fileStamp() const { return m_fileStamp; }
    void setFileStamp(CatalogueFileStamp stamp) { m_fileStamp = std::move(stamp); }

    void addObserver(CatalogueObserver* observer);
    void removeObserver(CatalogueObserver* observer);

private:
    std::vector<std::unique_ptr<CatalogueNode>>& childList(CatalogueNode* parent);
    CatalogueNode* insert(CatalogueNode* parent, int row, std::string text);

    // Holds the top-level nodes as its children; never shown, never counted.
    CatalogueNode m_root{nullptr, {}};
    std::vector<CatalogueObserver*> m_observers;
    int m_nodeCount = 0;
    CatalogueFileStamp m_fileStamp;
};

} // namespace tavrolin
