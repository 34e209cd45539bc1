#pragma once

#include "ui/NewNodeDialog.h"

// The dialog "Unterknoten einfügen": adds a node as the last child of the selected node, or as
// the last top-level node when none is selected.
class TUnterItem : public NewNodeDialog {
    Q_OBJECT
public:
    explicit TUnterItem(QWidget* parent = nullptr);

protected:
    tavrolin::CatalogueNode* parentOfNewNode() const override;
};
