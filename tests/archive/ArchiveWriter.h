#pragma once

// Writes archives at test time through libarchive's writer, so that no archive lies in the
// repository as a binary file.
#include <archive.h>
#include <archive_entry.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#ifndef _WIN32
#include <locale.h>
#endif

namespace tavrolin::testing {

struct ArchiveItem {
    enum class Type { File, Folder, Symlink, Hardlink, Fifo, CharDevice };
    std::string path; // UTF-8
    std::string content;
    Type type = Type::File;
    std::string linkTarget;
};

struct ArchiveFormat {
    std::string format; // libarchive's name: "zip", "7zip", "pax", "ustar"
    std::string filter; // "" or "gzip", "bzip2", "xz", "zstd"
    std::string options = {};
    std::string passphrase = {};
};

// Throws with libarchive's message when a step fails.
inline void require(bool done, struct archive* a)
{
    if (!done)
        throw std::runtime_error(std::string("archive writer: ") +
                                 (archive_error_string(a) ? archive_error_string(a) : "?"));
}

inline ArchiveItem fileItem(std::string path, std::string content)
{
    return {std::move(path), std::move(content), ArchiveItem::Type::File, {}};
}

inline ArchiveItem folderItem(std::string path)
{
    return {std::move(path), {}, ArchiveItem::Type::Folder, {}};
}

inline ArchiveItem linkItem(ArchiveItem::Type type, std::string path, std::string target)
{
    return {std::move(path), {}, type, std::move(target)};
}

// The 31 files of a campaign below prefix ("" or ending in "/"), each holding its own name, and
// a readme. With upperCase the folders and names are written in capitals.
inline std::vector<ArchiveItem> campaignItems(const std::string& prefix, bool upperCase = false)
{
    std::vector<std::string> names;
    for (int mission = 0; mission < 10; ++mission) {
        const std::string digit(1, static_cast<char>('0' + mission));
        names.push_back("Maps/Miss20" + digit + ".wld");
        names.push_back("Missions/Mis_000" + digit + ".rtx");
        names.push_back("Txt/Miss_00" + digit + ".ger");
    }
    names.push_back("Txt/Ongame.ger");
    std::vector<ArchiveItem> items;
    for (std::string name : names) {
        if (upperCase) {
            for (char& c : name)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        items.push_back(fileItem(prefix + name, "content of " + name));
    }
    items.push_back(fileItem(prefix + "Liesmich.txt", "Viel Spaß!"));
    return items;
}

// A link bomb: a campaign below "Camp/" whose folder Bombe holds levels folders, each with two
// links to the next; the last one holds bottom. Written deepest first, so that each level is
// copied once the level it points at holds its copies: 2^levels copies of the bottom from an
// archive of a few KB.
inline std::vector<ArchiveItem> linkBomb(int levels, const std::vector<ArchiveItem>& bottom)
{
    const auto level = [](int number) { return "Camp/Bombe/L" + std::to_string(number); };
    std::vector<ArchiveItem> items = campaignItems("Camp/");
    items.push_back(folderItem(level(levels) + "/"));
    for (const ArchiveItem& item : bottom) {
        ArchiveItem placed = item;
        placed.path = level(levels) + "/" + item.path;
        items.push_back(placed);
    }
    for (int number = levels - 1; number >= 0; --number) {
        for (const char* name : {"/a", "/b"})
            items.push_back(linkItem(ArchiveItem::Type::Symlink, level(number) + name,
                                     "../L" + std::to_string(number + 1)));
    }
    return items;
}

// Writes the items; names are handed to libarchive as UTF-8. Throws when libarchive refuses.
inline void writeArchive(const std::string& path, const ArchiveFormat& format,
                         const std::vector<ArchiveItem>& items)
{
#ifndef _WIN32
    locale_t utf8 = newlocale(LC_ALL_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    const locale_t previous = uselocale(utf8);
#endif
    struct archive* a = archive_write_new();
    require(archive_write_set_format_by_name(a, format.format.c_str()) == ARCHIVE_OK, a);
    if (!format.filter.empty())
        require(archive_write_add_filter_by_name(a, format.filter.c_str()) == ARCHIVE_OK, a);
    std::string options = format.options;
#ifdef _WIN32
    // On Windows the tar writers convert names to the code page unless told otherwise, and
    // refuse what it cannot hold: names go as UTF-8, as the locale above makes them on Linux.
    const bool tar = format.format == "pax" || format.format == "ustar" ||
                     format.format == "gnutar" || format.format == "v7tar";
    if (tar && options.find("hdrcharset") == std::string::npos)
        options += std::string(options.empty() ? "" : ",") + "hdrcharset=UTF-8";
#endif
    if (!options.empty())
        require(archive_write_set_options(a, options.c_str()) == ARCHIVE_OK, a);
    if (!format.passphrase.empty())
        require(archive_write_set_passphrase(a, format.passphrase.c_str()) == ARCHIVE_OK, a);
#ifdef _WIN32
    const std::filesystem::path file(std::u8string(path.begin(), path.end()));
    require(archive_write_open_filename_w(a, file.c_str()) == ARCHIVE_OK, a);
#else
    require(archive_write_open_filename(a, path.c_str()) == ARCHIVE_OK, a);
#endif
    for (const ArchiveItem& item : items) {
        struct archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname_utf8(entry, item.path.c_str());
        archive_entry_set_perm(entry, 0755);
        switch (item.type) {
        case ArchiveItem::Type::File:
            archive_entry_set_filetype(entry, AE_IFREG);
            archive_entry_set_size(entry, static_cast<la_int64_t>(item.content.size()));
            break;
        case ArchiveItem::Type::Folder:
            archive_entry_set_filetype(entry, AE_IFDIR);
            break;
        case ArchiveItem::Type::Symlink:
            archive_entry_set_filetype(entry, AE_IFLNK);
            archive_entry_set_symlink_utf8(entry, item.linkTarget.c_str());
            break;
        case ArchiveItem::Type::Hardlink:
            archive_entry_set_filetype(entry, AE_IFREG);
            archive_entry_set_hardlink_utf8(entry, item.linkTarget.c_str());
            archive_entry_set_size(entry, 0);
            break;
        case ArchiveItem::Type::Fifo:
            archive_entry_set_filetype(entry, AE_IFIFO);
            break;
        case ArchiveItem::Type::CharDevice:
            archive_entry_set_filetype(entry, AE_IFCHR);
            archive_entry_set_rdev(entry, 0x0103);
            break;
        }
        require(archive_write_header(a, entry) >= ARCHIVE_WARN, a);
        if (!item.content.empty()) {
            require(archive_write_data(a, item.content.data(), item.content.size()) ==
                        static_cast<la_ssize_t>(item.content.size()),
                    a);
        }
        archive_entry_free(entry);
    }
    require(archive_write_close(a) == ARCHIVE_OK, a);
    archive_write_free(a);
#ifndef _WIN32
    uselocale(previous);
    freelocale(utf8);
#endif
}

} // namespace tavrolin::testing
