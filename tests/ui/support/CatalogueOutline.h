#pragma once

#include <QString>
#include <QStringList>

namespace tavrolin {
class CatalogueNode;
}

// The main window's catalogue as text, for comparing trees in tests.
namespace CatalogueOutline {

// The tree as lines with one ">" per level, in tree order.
QStringList lines();

// The node of an outline line, e.g. ">A"; nullptr when no line matches.
tavrolin::CatalogueNode* node(const QString& line);

} // namespace CatalogueOutline
