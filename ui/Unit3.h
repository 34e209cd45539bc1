#pragma once

#include "ui/NewNodeDialog.h"

// The dialog "Neuer Hauptknoten": adds a node as the last sibling of the selected node, or as the
// last top-level node when none is selected.
class THauptItem : public NewNodeDialog {
    Q_OBJECT
public:
    explicit THauptItem(QWidget* parent = nullptr);

protected:
    tavrolin::CatalogueNode* parentOfNewNode() const override;
};
