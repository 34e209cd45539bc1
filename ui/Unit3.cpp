/*
 * Hooks the shared new-node dialog up so that the node lands beside Form1's selected one.
 */
#include "ui/Unit3.h"

#include "catalogue/CatalogueNode.h"
#include "ui/Forms.h"
#include "ui/Unit1.h"

THauptItem::THauptItem(QWidget* parent)
    : NewNodeDialog(parent, QStringLiteral("Neuer Hauptknoten"), 87, false)
{
    setObjectName(QStringLiteral("HauptItem"));
}

tavrolin::CatalogueNode* THauptItem::parentOfNewNode() const
{
    const tavrolin::CatalogueNode* selected = Form1->selectedNode();
    // Without a selection, null stands for the top level.
    return selected ? selected->parent() : nullptr;
}
