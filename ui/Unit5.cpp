/*
 * Lets the shared new-node dialog add beneath the node selected in Form1.
 */
#include "ui/Unit5.h"

#include "catalogue/CatalogueNode.h"
#include "ui/Forms.h"
#include "ui/Unit1.h"

TUnterItem::TUnterItem(QWidget* parent)
    : NewNodeDialog(parent, QStringLiteral("Unterknoten einfügen"), 88, true)
{
    setObjectName(QStringLiteral("UnterItem"));
}

tavrolin::CatalogueNode* TUnterItem::parentOfNewNode() const
{
    // Null passes through as the top level.
    return Form1->selectedNode();
}
