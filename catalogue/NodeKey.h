#pragma once

#include <string>

namespace tavrolin {

class CatalogueNode;

// Keys and values of the settings store that the program uses.
namespace settings {
inline constexpr const char* CatalogueDirectoryKey = "SOFTWARE\\Varnek\\Campaign\\1.0.2.10\\Verzeichnis";
inline constexpr const char* CatalogueDirectoryValue = "Pfad";
inline constexpr const char* GameFolderKey = "SOFTWARE\\Varnek\\Campaign\\S2-Verzeichnis";
inline constexpr const char* GameFolderValue = "S2-Path";
inline constexpr const char* NodeKeysRoot = "SOFTWARE\\Varnek\\Campaign\\Verzeichnis";
inline constexpr const char* NodePathValue = "Path";
inline constexpr const char* GameRegistryKey = "SOFTWARE\\BLUE_BYTE\\SETTLERS2";
inline constexpr const char* GameRegistryValue = "PATH";
} // namespace settings

// Text, level and index in decimal, joined without separator: Alpha at level 1, index 12 gives
// Alpha112.
std::string nodeKey(const std::string& text, int level, int index);
std::string nodeKey(const CatalogueNode& node);
// "SOFTWARE\Varnek\Campaign\Verzeichnis\" followed by the node key.
std::string nodeKeyPath(const CatalogueNode& node);

} // namespace tavrolin
