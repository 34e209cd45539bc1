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
    virtual void aboutToBeCleared() = 0;
    virtual void cleared() = 0;
};

} // namespace tavrolin
