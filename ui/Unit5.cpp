#include "ui/Unit5.h"

#include "ui/Forms.h"
#include "ui/Unit1.h"

TUnterItem::TUnterItem(QWidget* parent)
    : NewNodeDialog(parent, QStringLiteral("Unterknoten einfügen"), 88, true)
{
    setObjectName(QStringLiteral("UnterItem"));
}

void TUnterItem::addNode(const std::string& text)
{
    Form1->catalogue().addLastChild(Form1->selectedNode(), text);
}
