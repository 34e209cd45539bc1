#pragma once

#include "store/SettingsKeys.h"

#include <string>

namespace tavrolin {

class CatalogueNode;

// Text, level and index in decimal, joined without separator: Alpha at level 1, index 12 gives
// Alpha112.
std::string nodeKey(const std::string& text, int level, int index);
std::string nodeKey(const CatalogueNode& node);
// "SOFTWARE\Varnek\Campaign\Verzeichnis\" followed by the node key.
std::string nodeKeyPath(const CatalogueNode& node);

} // namespace tavrolin
