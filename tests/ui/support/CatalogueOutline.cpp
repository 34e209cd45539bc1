/*
 * Walks the catalogue of Form1 to make one text line for each node, and leans on the line's
 * position in that list being the node's absolute index to get back from text to node.
 */
#include "ui/support/CatalogueOutline.h"

#include "catalogue/CatalogueTree.h"
#include "ui/Forms.h"
#include "ui/Unit1.h"

namespace CatalogueOutline {

QStringList lines()
{
    QStringList lines;
    Form1->catalogue().forEachInTreeOrder([&](tavrolin::CatalogueNode* node) {
        lines << QString(node->level(), QLatin1Char('>')) + QString::fromStdString(node->text());
        return true;
    });
    return lines;
}

tavrolin::CatalogueNode* node(const QString& line)
{
    // The whole line has to match, level marks included, and the first of several equal lines
    // wins.
    const qsizetype at = lines().indexOf(line);
    return at < 0 ? nullptr : Form1->catalogue().nodeByAbsoluteIndex(int(at));
}

QByteArray fileOf(const QStringList& lines)
{
    QByteArray file;
    for (QString line : lines)
        file += line.replace(QLatin1Char('>'), QLatin1Char('\t')).toLatin1() + "\r\n";
    return file;
}

} // namespace CatalogueOutline
