#include "catalogue/CatalogueFile.h"

#include "catalogue/CatalogueTree.h"
#include "catalogue/Errors.h"
#include "catalogue/PlatformFile.h"
#include "catalogue/Windows1252.h"

#include <string_view>
#include <vector>

namespace tavrolin::catalogue_file {

namespace {

constexpr std::string_view kCannotOpen = "Datei %s kann nicht geöffnet werden";
constexpr std::string_view kCannotCreate = "Datei %s kann nicht erstellt werden";
constexpr std::string_view kInvalidLevel = "Ungültige Ebene (%d) für Eintrag \"%s\"";

// Splits the content into lines. A line ends at CR LF, CR or LF; the end of the last line starts
// no further line. A byte 0 ends the content.
std::vector<std::string_view> splitLines(std::string_view content)
{
    const auto zero = content.find('\0');
    if (zero != std::string_view::npos)
        content = content.substr(0, zero);
    std::vector<std::string_view> lines;
    size_t start = 0;
    size_t position = 0;
    while (position < content.size()) {
        const char byte = content[position];
        if (byte != '\r' && byte != '\n') {
            ++position;
            continue;
        }
        lines.push_back(content.substr(start, position - start));
        ++position;
        if (byte == '\r' && position < content.size() && content[position] == '\n')
            ++position;
        start = position;
    }
    if (start < content.size())
        lines.push_back(content.substr(start));
    return lines;
}

// Keeps a copy of a catalogue whose load stopped early, so that the next save, which writes only
// the nodes read so far, loses nothing for good.
void keepBackup(const std::string& path, std::string_view content)
{
    // A failed backup must not hide the reason why the load stopped, so it is not reported.
    platform_file::replaceFile(platform_file::pathFromUtf8(path + ".bak"), content);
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
    if (!platform_file::readWholeFile(platform_file::pathFromUtf8(path), content))
        throw Error(formatMessage(kCannotOpen, path));

    tree.clear();
    CatalogueNode* previous = nullptr;
    int previousLevel = 0;
    for (const std::string_view line : splitLines(content)) {
        const size_t indent = line.find_first_not_of("\t ");
        const size_t level = indent == std::string_view::npos ? line.size() : indent;
        const std::string text = windows1252ToUtf8(line.substr(level));
        if (!previous) {
            // The first line is a top-level node however far it is indented.
            previous = tree.addLastChild(nullptr, text);
            previousLevel = 0;
        } else if (level == static_cast<size_t>(previousLevel)) {
            previous = tree.addLastSibling(previous, text);
        } else if (level == static_cast<size_t>(previousLevel) + 1) {
            previous = tree.addLastChild(previous, text);
            previousLevel += 1;
        } else if (level > static_cast<size_t>(previousLevel) + 1) {
            keepBackup(path, content);
            throw Error(formatMessage(kInvalidLevel, static_cast<long long>(level), text));
        } else {
            CatalogueNode* ancestor = previous;
            for (int up = previousLevel; up > static_cast<int>(level); --up)
                ancestor = ancestor->parent();
            previous = tree.addLastSibling(ancestor, text);
            previousLevel = static_cast<int>(level);
        }
    }
}

void save(const CatalogueTree& tree, const std::string& path)
{
    std::string content;
    tree.forEachInTreeOrder([&content](CatalogueNode* node) {
        content.append(static_cast<size_t>(node->level()), '\t');
        content += utf8ToWindows1252(node->text());
        content += "\r\n";
        return true;
    });
    if (!platform_file::replaceFile(platform_file::pathFromUtf8(path), content))
        throw Error(formatMessage(kCannotCreate, path));
}

} // namespace tavrolin::catalogue_file
