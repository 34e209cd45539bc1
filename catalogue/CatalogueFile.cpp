#include "catalogue/CatalogueFile.h"

#include "base/Errors.h"
#include "base/PlatformFile.h"
#include "base/Windows1252.h"
#include "catalogue/CatalogueTree.h"

#include <fstream>
#include <new>
#include <string_view>
#include <vector>

namespace tavrolin::catalogue_file {

namespace {

constexpr std::string_view kCannotOpen = "Datei %s kann nicht geöffnet werden";
constexpr std::string_view kCannotCreate = "Datei %s kann nicht erstellt werden";
constexpr std::string_view kInvalidLevel = "Ungültige Ebene (%d) für Eintrag \"%s\"";

// Cuts content that arrives in blocks into lines. A line ends at CR LF, CR or LF, also where the
// two bytes of a CR LF lie in different blocks; the end of the last line starts no further line.
// A byte 0 ends the content.
class LineSplitter {
public:
    // Calls onLine for every line that ends in block; the start of a line that ends in a later
    // block waits for it.
    template <typename OnLine> void feed(std::string_view block, OnLine&& onLine)
    {
        if (m_ended)
            return;
        const size_t zero = block.find('\0');
        m_ended = zero != std::string_view::npos;
        block = block.substr(0, zero);
        size_t position = 0;
        if (m_afterCarriageReturn && !block.empty() && block[0] == '\n')
            position = 1;
        m_afterCarriageReturn = false;
        while (position < block.size()) {
            size_t end = position;
            while (end < block.size() && block[end] != '\r' && block[end] != '\n')
                ++end;
            if (end == block.size()) {
                m_pending.append(block.substr(position));
                break;
            }
            const std::string_view piece = block.substr(position, end - position);
            if (m_pending.empty()) {
                onLine(piece);
            } else {
                m_pending.append(piece);
                onLine(std::string_view(m_pending));
                m_pending.clear();
            }
            position = end + 1;
            if (block[end] == '\r') {
                if (position < block.size() && block[position] == '\n')
                    ++position;
                else if (position == block.size())
                    m_afterCarriageReturn = true;
            }
        }
        if (m_ended)
            finish(onLine);
    }

    // Hands on the last line when it has no line end.
    template <typename OnLine> void finish(OnLine&& onLine)
    {
        if (!m_pending.empty())
            onLine(std::string_view(m_pending));
        m_pending.clear();
    }

private:
    std::string m_pending;
    bool m_afterCarriageReturn = false;
    bool m_ended = false;
};

// Adds the node of each line, one after the other, by the level rules.
class NodeAdder {
public:
    explicit NodeAdder(CatalogueTree& tree) : m_tree(tree) {}

    void operator()(std::string_view line)
    {
        size_t level = 0;
        while (level < line.size() && (line[level] == '\t' || line[level] == ' '))
            ++level;
        std::string text = windows1252ToUtf8(line.substr(level));
        if (!m_previous) {
            // The first line is a top-level node however far it is indented.
            m_previous = m_tree.addLastChild(nullptr, std::move(text));
            m_previousLevel = 0;
        } else if (level == m_previousLevel) {
            m_previous = m_tree.addLastSibling(m_previous, std::move(text));
        } else if (level == m_previousLevel + 1) {
            m_previous = m_tree.addLastChild(m_previous, std::move(text));
            m_previousLevel = level;
        } else if (level > m_previousLevel + 1) {
            throw Error(formatMessage(kInvalidLevel, static_cast<long long>(level), text));
        } else {
            CatalogueNode* ancestor = m_previous;
            for (size_t up = m_previousLevel; up > level; --up)
                ancestor = ancestor->parent();
            m_previous = m_tree.addLastSibling(ancestor, std::move(text));
            m_previousLevel = level;
        }
    }

private:
    CatalogueTree& m_tree;
    CatalogueNode* m_previous = nullptr;
    size_t m_previousLevel = 0;
};

// Keeps a copy of a catalogue whose load stopped after the tree was emptied, so that the next
// save, which writes only the nodes read so far, loses nothing for good. The file is copied a
// piece at a time, since the load may have stopped for want of memory.
void keepBackup(const std::string& path)
{
    // A failed backup must not hide the reason why the load stopped, so it is not reported.
    try {
        std::ifstream original(platform_file::pathFromUtf8(path), std::ios::binary);
        platform_file::ReplacingFile backup(platform_file::pathFromUtf8(path + ".bak"));
        std::vector<char> piece(64 * 1024);
        while (original) {
            original.read(piece.data(), static_cast<std::streamsize>(piece.size()));
            const auto got = static_cast<size_t>(original.gcount());
            if (got > 0 && !backup.write(std::string_view(piece.data(), got)))
                return;
        }
        if (original.eof())
            backup.commit();
    } catch (const std::exception&) {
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
    std::vector<std::string> blocks;
    try {
        if (!platform_file::readWholeFile(platform_file::pathFromUtf8(path), blocks,
                                          kMaxFileBytes))
            throw Error(formatMessage(kCannotOpen, path));
    } catch (const std::bad_alloc&) {
        throw Error(formatMessage(kCannotOpen, path));
    }

    tree.clear();
    try {
        // Each block is given back once its lines are nodes, so that the file and the tree are
        // not in memory whole at the same time.
        LineSplitter lines;
        NodeAdder addNode(tree);
        for (std::string& block : blocks) {
            lines.feed(block, addNode);
            std::string().swap(block);
        }
        lines.finish(addNode);
    } catch (const Error&) {
        keepBackup(path);
        throw;
    } catch (const std::bad_alloc&) {
        // Too many nodes for the memory: nothing of the file is kept, which gives the memory
        // back.
        std::vector<std::string>().swap(blocks);
        tree.clear();
        keepBackup(path);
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
