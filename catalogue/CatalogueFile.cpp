#include "catalogue/CatalogueFile.h"

#include "catalogue/CatalogueTree.h"
#include "catalogue/Errors.h"
#include "catalogue/PlatformFile.h"
#include "catalogue/Windows1252.h"

#include <new>
#include <string_view>
#include <vector>

namespace tavrolin::catalogue_file {

namespace {

constexpr std::string_view kCannotOpen = "Datei %s kann nicht geöffnet werden";
constexpr std::string_view kCannotCreate = "Datei %s kann nicht erstellt werden";
constexpr std::string_view kInvalidLevel = "Ungültige Ebene (%d) für Eintrag \"%s\"";

// Takes the next line off the front of rest. A line ends at CR LF, CR or LF; the end of the last
// line starts no further line.
std::string_view takeLine(std::string_view& rest)
{
    size_t end = 0;
    while (end < rest.size() && rest[end] != '\r' && rest[end] != '\n')
        ++end;
    const std::string_view line = rest.substr(0, end);
    size_t next = end;
    if (next < rest.size()) {
        const char lineEnd = rest[next++];
        if (lineEnd == '\r' && next < rest.size() && rest[next] == '\n')
            ++next;
    }
    rest.remove_prefix(next);
    return line;
}

// Number of leading tabs and blanks: the line's level.
size_t indentOf(std::string_view line)
{
    size_t indent = 0;
    while (indent < line.size() && (line[indent] == '\t' || line[indent] == ' '))
        ++indent;
    return indent;
}

// Keeps a copy of a catalogue whose load stopped early, so that the next save, which writes only
// the nodes read so far, loses nothing for good.
void keepBackup(const std::string& path, std::string_view content)
{
    // A failed backup must not hide the reason why the load stopped, so it is not reported.
    platform_file::replaceFile(platform_file::pathFromUtf8(path + ".bak"), content);
}

// Adds a node for each line of content, which has been read whole.
void addLines(CatalogueTree& tree, const std::string& path, std::string_view content)
{
    // A byte 0 ends the content.
    const auto zero = content.find('\0');
    std::string_view rest = content.substr(0, zero);
    CatalogueNode* previous = nullptr;
    size_t previousLevel = 0;
    while (!rest.empty()) {
        const std::string_view line = takeLine(rest);
        const size_t level = indentOf(line);
        std::string text = windows1252ToUtf8(line.substr(level));
        if (!previous) {
            // The first line is a top-level node however far it is indented.
            previous = tree.addLastChild(nullptr, std::move(text));
            previousLevel = 0;
        } else if (level == previousLevel) {
            previous = tree.addLastSibling(previous, std::move(text));
        } else if (level == previousLevel + 1) {
            previous = tree.addLastChild(previous, std::move(text));
            previousLevel = level;
        } else if (level > previousLevel + 1) {
            keepBackup(path, content);
            throw Error(formatMessage(kInvalidLevel, static_cast<long long>(level), text));
        } else {
            CatalogueNode* ancestor = previous;
            for (size_t up = previousLevel; up > level; --up)
                ancestor = ancestor->parent();
            previous = tree.addLastSibling(ancestor, std::move(text));
            previousLevel = level;
        }
    }
}

// Writes every node's line in tree order.
void writeLines(const CatalogueTree& tree, const std::string& path)
{
    // The lines are written in blocks as the tree is walked, so that a large catalogue needs no
    // second copy of itself in memory.
    constexpr size_t kBlockBytes = 1 << 20;
    platform_file::ReplacingFile file(platform_file::pathFromUtf8(path));
    std::string block;
    block.reserve(kBlockBytes + 4096);
    bool written = file.isOpen();
    // Pre-order walk that keeps the path from the top as a stack of (parent, next row); its
    // depth is the level of the node being written.
    struct Place {
        const CatalogueNode* parent;
        int next;
    };
    std::vector<Place> places;
    int topRow = 0;
    while (written) {
        const CatalogueNode* node = nullptr;
        if (places.empty()) {
            if (topRow == tree.topLevelCount())
                break;
            node = tree.topLevelNode(topRow++);
        } else {
            Place& place = places.back();
            if (place.next == place.parent->childCount()) {
                places.pop_back();
                continue;
            }
            node = place.parent->child(place.next++);
        }
        block.append(places.size(), '\t');
        appendUtf8AsWindows1252(block, node->text());
        block += "\r\n";
        if (node->hasChildren())
            places.push_back({node, 0});
        if (block.size() >= kBlockBytes) {
            written = file.write(block);
            block.clear();
        }
    }
    if (!written || !file.write(block) || !file.commit())
        throw Error(formatMessage(kCannotCreate, path));
}

} // namespace

std::string pathIn(const std::string& catalogueDirectory)
{
#ifdef _WIN32
    return catalogueDirectory + "\\Campaigns.itm";
#else
    return catalogueDirectory + "/Campaigns.itm";
#endif
}

void load(CatalogueTree& tree, const std::string& path)
{
    std::string content;
    try {
        if (!platform_file::readWholeFile(platform_file::pathFromUtf8(path), content,
                                          kMaxFileBytes))
            throw Error(formatMessage(kCannotOpen, path));
    } catch (const std::bad_alloc&) {
        throw Error(formatMessage(kCannotOpen, path));
    }

    tree.clear();
    try {
        addLines(tree, path, content);
    } catch (const std::bad_alloc&) {
        // Too many nodes for the memory: nothing of the file is kept, which gives the memory
        // back, and the file is kept beside itself so that the next save loses nothing.
        tree.clear();
        keepBackup(path, content);
        throw Error(formatMessage(kCannotOpen, path));
    }
}

void save(const CatalogueTree& tree, const std::string& path)
{
    try {
        writeLines(tree, path);
    } catch (const std::bad_alloc&) {
        throw Error(formatMessage(kCannotCreate, path));
    }
}

} // namespace tavrolin::catalogue_file
