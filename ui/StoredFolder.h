#pragma once

#include <string>

namespace tavrolin {
class CatalogueNode;
}

// The folder stored for a catalogue node (its node key's "Path"), as the details panel shows
// it; empty when the node has none or the store cannot be read.
std::string storedFolderOf(const tavrolin::CatalogueNode& node);
