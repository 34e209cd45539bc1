#pragma once

namespace tavrolin {

class CatalogueNode;

// Told before and after every structural change, so that a view can follow the one tree.
// parent is nullptr for the top level.
class CatalogueObserver {
public:
    virtual ~CatalogueObserver() = default;
    virtual void nodeAboutToBeAdded(CatalogueNode* parent, int row) = 0;
    virtual void nodeAdded(CatalogueNode* node) = 0;
    virtual void nodeAboutToBeRemoved(CatalogueNode* node) = 0;
    virtual void nodeRemoved(CatalogueNode* parent, int row) = 0;
    virtual void textChanged(CatalogueNode* node) = 0;
    // A node with its subtree goes from its place to row among the children of newParent
    // (nullptr: the top level); row counts the children of newParent without the node. Kept
    // empty by default for observers that only follow additions and removals.
    virtual void nodeAboutToBeMoved(CatalogueNode* node, CatalogueNode* newParent, int row)
    {
        (void)node;
        (void)newParent;
        (void)row;
    }
    virtual void nodeMoved(CatalogueNode* node) { (void)node; }
    virtual void aboutToBeCleared() = 0;
    virtual void cleared() = 0;
};

} // namespace tavrolin
