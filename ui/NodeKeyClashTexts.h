#pragma once

#include <QString>

namespace tavrolin {
class CatalogueNode;
}

// The texts that tell the user of two entries meeting in one node key.
namespace NodeKeyClashTexts {

// An entry as the user finds it in the tree: the texts from the top level down, joined by " > ".
QString entryName(const tavrolin::CatalogueNode& node);

// Refuses a name that would give a node the key of other (new-node dialogs, rename).
QString refusal(const QString& name, const tavrolin::CatalogueNode& other);

// Refuses a move that would give clashing the key of other, or, with separates, that would give
// only one of two entries sharing a key another one.
QString moveRefusal(const tavrolin::CatalogueNode& clashing, const tavrolin::CatalogueNode& other,
                    bool separates);

// The panel's notice for a node that shares its key with other, and its longer tool tip.
QString notice(const tavrolin::CatalogueNode& other);
QString noticeToolTip(const tavrolin::CatalogueNode& other);

} // namespace NodeKeyClashTexts
