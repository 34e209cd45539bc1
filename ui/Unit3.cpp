#include "ui/Unit3.h"

#include "ui/Forms.h"
#include "ui/Unit1.h"

THauptItem::THauptItem(QWidget* parent)
    : NewNodeDialog(parent, QStringLiteral("Neuer Hauptknoten"), 87, false)
{
    setObjectName(QStringLiteral("HauptItem"));
}

void THauptItem::addNode(const std::string& text)
{
    Form1->catalogue().addLastSibling(Form1->selectedNode(), text);
}
