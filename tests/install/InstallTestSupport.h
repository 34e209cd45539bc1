#pragma once

#include "catalogue/CatalogueTree.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <string_view>

namespace tavrolin::testing {

inline std::string readBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return "<missing>";
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The tree as indented lines, one tab per level.
inline std::string outline(const CatalogueTree& tree)
{
    std::string text;
    tree.forEachInTreeOrder([&](CatalogueNode* node) {
        text += std::string(static_cast<size_t>(node->level()), '\t') + node->text() + "\n";
        return true;
    });
    return text;
}

// Writes the bytes, creating the folders along the way.
inline void writeBytes(const std::filesystem::path& path, std::string_view bytes)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The names in a folder, sorted.
inline std::set<std::string> entryNames(const std::filesystem::path& folder)
{
    std::set<std::string> names;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ignored))
        names.insert(entry.path().filename().string());
    return names;
}

// Puts the process's working folder back when the test ends, since some code under test moves it.
class WorkingFolderGuard {
public:
    WorkingFolderGuard() : m_saved(std::filesystem::current_path()) {}
    ~WorkingFolderGuard()
    {
        std::error_code ignored;
        std::filesystem::current_path(m_saved, ignored);
    }
    WorkingFolderGuard(const WorkingFolderGuard&) = delete;
    WorkingFolderGuard& operator=(const WorkingFolderGuard&) = delete;

private:
    std::filesystem::path m_saved;
};

#ifdef _WIN32
inline constexpr char Separator = '\\';
#else
inline constexpr char Separator = '/';
#endif

} // namespace tavrolin::testing
