#pragma once

#include <string>

namespace tavrolin {

class CatalogueNode;
class CatalogueTree;

// Node keys ignore letter case and name no parent, and level and index follow the text without a
// separator. So nodes in different places can meet in one key, and with it in one folder setting:
// "Inselwelt" as the first child of two groups, or "Teil 11" at index 1 and "Teil 1" at index 11
// of the same level. These find such nodes, comparing keys as the settings store compares key
// names.

// A key as the store tells key names apart: without regard to letter case, and with a run of
// backslashes (a node text holding one makes nested keys) counting as one.
std::string comparableNodeKey(const std::string& key);

// The first node in tree order, other than except, whose node key is the one formed from text,
// level and index; nullptr when there is none. Also answers for a node not yet added.
const CatalogueNode* nodeWithKey(const CatalogueTree& tree, const std::string& text, int level,
                                 int index, const CatalogueNode* except = nullptr);

// The first node in tree order, other than node, that shares node's key; nullptr when none.
const CatalogueNode* nodeSharingKey(const CatalogueTree& tree, const CatalogueNode& node);

// The first of text, "text (2)", "text (3)", ... whose key at level and index no node has.
std::string freeNodeText(const CatalogueTree& tree, const std::string& text, int level, int index);

} // namespace tavrolin
