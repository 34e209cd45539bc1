#include "catalogue/CatalogueFile.h"

#include "base/Errors.h"
#include "base/PlatformFile.h"
#include "base/Windows1252.h"
#include "catalogue/CatalogueTree.h"

#include <filesystem>
#include <fstream>
#include <new>
#include <string_view>
#include <vector>

namespace tavrolin::catalogue_file {

namespace {

constexpr std::string_view kCannotOpen = "Datei %s kann nicht geöffnet werden";
constexpr std::string_view kCannotCreate = "Datei %s kann nicht erstellt werden";
constexpr std::string_view kInvalidLevel = "Ungültige Ebene (%d) für Eintrag \"%s\"";
constexpr std::string_view kChangedOnDisk =
    "Datei %s wurde inzwischen von einem anderen Programm geändert und wird nicht überschrieben";
constexpr std::string_view kReloadedAndRepeated =
    "Die Datei %s wurde inzwischen von einem anderen Programm geändert. Sie wurde neu geladen, "
    "und Ihre letzte Änderung wurde darin wiederholt und gespeichert.";
constexpr std::string_view kReloadedNotRepeated =
    "Die Datei %s wurde inzwischen von einem anderen Programm geändert und wurde neu geladen. "
    "Ihre letzte Änderung ließ sich darin nicht sicher wiederholen und wurde nicht gespeichert: "
    "Bitte prüfen Sie den Katalog und wiederholen Sie sie, wenn nötig.";

// FNV-1a over the bytes, 64 bits: enough to tell whether another program changed the file.
class ContentHash {
public:
    void add(std::string_view bytes)
    {
        for (const unsigned char byte : bytes) {
            m_value ^= byte;
            m_value *= 1099511628211ull;
        }
    }
    std::uint64_t value() const { return m_value; }

private:
    std::uint64_t m_value = 14695981039346656037ull;
};

// What the file system tells of the path, without reading the file.
struct FileFacts {
    bool exists = false;
    bool regular = false;
    std::uint64_t size = 0;
    std::int64_t modified = 0;
};

FileFacts factsOf(const std::string& path)
{
    namespace fs = std::filesystem;
    FileFacts facts;
    const fs::path file = platform_file::pathFromUtf8(path);
    std::error_code error;
    const fs::file_status status = fs::status(file, error);
    facts.exists = !error && fs::exists(status);
    if (!facts.exists || !fs::is_regular_file(status))
        return facts;
    const std::uintmax_t size = fs::file_size(file, error);
    if (error)
        return facts;
    const fs::file_time_type modified = fs::last_write_time(file, error);
    if (error)
        return facts;
    facts.regular = true;
    facts.size = size;
    facts.modified = static_cast<std::int64_t>(modified.time_since_epoch().count());
    return facts;
}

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
        platform_file::ReplacingFile backup(platform_file::pathFromUtf8(backupPathOf(path)));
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

// Writes every node's line in tree order; returns the hash of the bytes written.
std::uint64_t writeLines(const CatalogueTree& tree, const std::string& path)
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
    ContentHash hash;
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
            hash.add(block);
            written = file.write(block);
            block.clear();
        }
    }
    hash.add(block);
    if (!written || !file.write(block) || !file.commit())
        throw Error(formatMessage(kCannotCreate, path));
    return hash.value();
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

std::string backupPathOf(const std::string& path)
{
    return path + ".bak";
}

void load(CatalogueTree& tree, const std::string& path)
{
    // Taken before the read: a change made while the file is read shows at the next save as a
    // change, and is not overwritten unseen.
    const FileFacts facts = factsOf(path);
    std::vector<std::string> blocks;
    try {
        if (!platform_file::readWholeFile(platform_file::pathFromUtf8(path), blocks,
                                          kMaxFileBytes)) {
            // No file at all: the first save creates it, unless another program does first.
            if (!facts.exists) {
                CatalogueFileStamp none;
                none.path = path;
                tree.setFileStamp(std::move(none));
            }
            throw Error(formatMessage(kCannotOpen, path));
        }
    } catch (const std::bad_alloc&) {
        throw Error(formatMessage(kCannotOpen, path));
    }
    ContentHash hash;
    for (const std::string& block : blocks)
        hash.add(block);
    CatalogueFileStamp stamp;
    stamp.path = path;
    stamp.present = true;
    stamp.size = facts.size;
    stamp.modified = facts.modified;
    stamp.hashed = true;
    stamp.hash = hash.value();

    tree.clear();
    // The tree stands for this file from here on, also when the load stops part-way: the file
    // is then kept as Campaigns.itm.bak.
    tree.setFileStamp(std::move(stamp));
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
    } catch (const Error& stopped) {
        keepBackup(path);
        throw LoadStopped(stopped.what());
    } catch (const std::bad_alloc&) {
        // Too many nodes for the memory: nothing of the file is kept, which gives the memory
        // back.
        std::vector<std::string>().swap(blocks);
        tree.clear();
        keepBackup(path);
        throw LoadStopped(formatMessage(kCannotOpen, path));
    }
}

bool changedOnDisk(const CatalogueTree& tree, const std::string& path)
{
    const CatalogueFileStamp& stamp = tree.fileStamp();
    if (stamp.path.empty() || stamp.path != path)
        return false;
    const FileFacts now = factsOf(path);
    if (!now.regular)
        return false;
    if (!stamp.present || now.size != stamp.size)
        return true;
    if (!stamp.hashed)
        return now.modified != stamp.modified;
    // Same size: only the content tells, whatever the time says (a file system's clock may be too
    // coarse to show a change, and writing the same bytes again changes nothing).
    std::vector<std::string> blocks;
    try {
        if (!platform_file::readWholeFile(platform_file::pathFromUtf8(path), blocks, kMaxFileBytes))
            return true;
    } catch (const std::bad_alloc&) {
        return true;
    }
    ContentHash hash;
    for (const std::string& block : blocks)
        hash.add(block);
    return hash.value() != stamp.hash;
}

void save(CatalogueTree& tree, const std::string& path)
{
    if (changedOnDisk(tree, path))
        throw ChangedOnDisk(formatMessage(kChangedOnDisk, path));
    std::uint64_t hash = 0;
    try {
        hash = writeLines(tree, path);
    } catch (const std::bad_alloc&) {
        throw Error(formatMessage(kCannotCreate, path));
    }
    if (tree.fileStamp().path != path)
        return;
    const FileFacts facts = factsOf(path);
    CatalogueFileStamp stamp;
    stamp.path = path;
    stamp.present = true;
    stamp.size = facts.size;
    stamp.modified = facts.modified;
    stamp.hashed = true;
    stamp.hash = hash;
    tree.setFileStamp(std::move(stamp));
}

SaveOutcome saveOrRepeat(CatalogueTree& tree, const std::string& path,
                         const std::function<bool()>& repeat)
{
    try {
        save(tree, path);
        return SaveOutcome::Saved;
    } catch (const ChangedOnDisk&) {
    }
    load(tree, path);
    if (!repeat())
        return SaveOutcome::NotRepeated;
    save(tree, path);
    return SaveOutcome::Repeated;
}

std::string reloadedAndRepeatedMessage(const std::string& path)
{
    return formatMessage(kReloadedAndRepeated, path);
}

std::string reloadedNotRepeatedMessage(const std::string& path)
{
    return formatMessage(kReloadedNotRepeated, path);
}

} // namespace tavrolin::catalogue_file
