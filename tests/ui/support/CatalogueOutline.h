#pragma once

#include <QByteArray>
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

// The catalogue file that holds outline lines: each ">" a tab, each line ending in CR LF.
QByteArray fileOf(const QStringList& lines);

} // namespace CatalogueOutline
