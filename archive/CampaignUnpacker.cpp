#include "archive/CampaignUnpacker.h"

#include "archive/CampaignFolder.h"
#include "archive/CampaignName.h"
#include "archive/EntryPath.h"
#include "archive/StoredName.h"
#include "base/PlatformFile.h"
#include "base/Utf8.h"
#include "base/Windows1252.h"

#include <algorithm>
#include <archive.h>
#include <archive_entry.h>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <zlib.h>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "base/WideText.h"
#else
#include <fcntl.h>
#include <locale.h>
#include <stdlib.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace tavrolin::archive {

namespace {

constexpr size_t ReadBlockSize = 64 * 1024;
// The longest name of one file or folder, in bytes.
#ifdef NAME_MAX
constexpr size_t NameMax = NAME_MAX;
#else
constexpr size_t NameMax = 255;
#endif

// The file-system path of a UTF-8 text: on Windows the wide path, whatever the code page.
fs::path nativePath(const std::string& utf8)
{
    return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

#ifdef _WIN32
// libarchive on Windows converts names through the system's own functions, whatever the locale:
// nothing to set.
class Utf8LocaleScope {};
#else
// libarchive hands out names in the thread's locale. Inside this scope that is UTF-8, whatever
// the process's locale, so that UTF-8 names and names converted from DOS code pages come through.
class Utf8LocaleScope {
public:
    Utf8LocaleScope()
        : m_locale(newlocale(LC_ALL_MASK, "C.UTF-8", static_cast<locale_t>(nullptr)))
    {
        if (m_locale)
            m_previous = uselocale(m_locale);
    }
    ~Utf8LocaleScope()
    {
        if (m_locale) {
            uselocale(m_previous);
            freelocale(m_locale);
        }
    }
    Utf8LocaleScope(const Utf8LocaleScope&) = delete;
    Utf8LocaleScope& operator=(const Utf8LocaleScope&) = delete;

private:
    locale_t m_locale;
    locale_t m_previous = LC_GLOBAL_LOCALE;
};
#endif

std::string fileNameOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string sizeText(std::uint64_t bytes)
{
    constexpr std::uint64_t Mega = std::uint64_t(1) << 20;
    constexpr std::uint64_t Giga = std::uint64_t(1) << 30;
    if (bytes >= Giga && bytes % Giga == 0)
        return std::to_string(bytes / Giga) + " GB";
    if (bytes >= Mega && bytes % Mega == 0)
        return std::to_string(bytes / Mega) + " MB";
    return std::to_string(bytes) + " Bytes";
}

// 50000 as "50.000".
std::string countText(std::uint64_t count)
{
    const std::string digits = std::to_string(count);
    std::string grouped;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            grouped += '.';
        grouped += digits[i];
    }
    return grouped;
}

[[noreturn]] void refuse(Refusal reason, const std::string& detail = {},
                         const UnpackLimits& limits = {})
{
    const std::string quoted = "\"" + detail + "\"";
    std::string text;
    switch (reason) {
    case Refusal::Unreadable:
        text = "Die Datei " + quoted + " kann nicht gelesen werden!";
        break;
    case Refusal::NotAnArchive:
        text = "Die Datei " + quoted +
               " ist kein Archiv in einem bekannten Format (zip, 7z, rar, tar, lha, cab)!";
        break;
    case Refusal::Installer:
        text = "Die Datei " + quoted +
               " ist ein Installationsprogramm, das sich nicht als Archiv entpacken lässt. Bitte "
               "führen Sie es unter Wine aus und fügen Sie danach den Ordner hinzu, in den es die "
               "Kampagne installiert hat.";
        break;
    case Refusal::AbsolutePath:
        text = "Das Archiv enthält den absoluten Pfad " + quoted + " und wird nicht entpackt!";
        break;
    case Refusal::ParentComponent:
        text = "Das Archiv enthält den Pfad " + quoted +
               ", der mit \"..\" aus seinem Ordner hinausführt, und wird nicht entpackt!";
        break;
    case Refusal::DriveLetter:
        text = "Das Archiv enthält den Pfad " + quoted +
               " mit einem Laufwerksbuchstaben und wird nicht entpackt!";
        break;
    case Refusal::LinkOutside:
        text = "Das Archiv enthält die Verknüpfung " + quoted +
               ", die aus der Kampagne hinausführt, und wird nicht entpackt!";
        break;
    case Refusal::SpecialFile:
        text = "Das Archiv enthält mit " + quoted +
               " eine Gerätedatei, eine Pipe oder einen Socket und wird nicht entpackt!";
        break;
    case Refusal::Encrypted:
        text = detail.empty() ? "Das Archiv ist verschlüsselt und wird nicht entpackt!"
                              : "Das Archiv enthält die verschlüsselte Datei " + quoted +
                                    " und wird nicht entpackt!";
        break;
    case Refusal::Corrupt:
        text = "Das Archiv ist beschädigt oder unvollständig und wird nicht entpackt!";
        break;
    case Refusal::TooLarge:
        text = "Das Archiv wäre entpackt größer als " + sizeText(limits.maxUnpackedBytes) +
               " und wird nicht entpackt!";
        break;
    case Refusal::TooManyEntries:
        text = "Das Archiv enthält mehr als " + countText(limits.maxEntries) +
               " Einträge und wird nicht entpackt!";
        break;
    case Refusal::Inflation:
        text = detail.empty() ? "Das Archiv wächst beim Entpacken auf mehr als das " +
                                    std::to_string(limits.maxInflation) +
                                    "-Fache seiner Größe und wird nicht entpackt!"
                              : "Die Datei " + quoted + " wächst beim Entpacken auf mehr als das " +
                                    std::to_string(limits.maxInflation) +
                                    "-Fache ihrer Größe im Archiv; das Archiv wird nicht entpackt!";
        break;
    case Refusal::NoCampaign:
        text = "Das Archiv enthält keine Kampagne: keinen Ordner mit den Unterordnern Maps und "
               "Missions!";
        break;
    case Refusal::NameTooLong:
        text = "Das Archiv enthält mit " + quoted +
               " einen Namen, der länger als 255 Bytes und damit zu lang für einen Datei- oder "
               "Ordnernamen ist, und wird nicht entpackt!";
        break;
    case Refusal::FileAndFolder:
        text = "Das Archiv enthält " + quoted +
               " zugleich als Datei und als Ordner und wird nicht entpackt!";
        break;
    case Refusal::WriteFailed:
        text = "Die Kampagne konnte nicht in den Ordner " + quoted + " entpackt werden!";
        break;
    }
    throw ArchiveRefused(reason, text);
}

Refusal refusalOf(PathProblem problem)
{
    switch (problem) {
    case PathProblem::Absolute:
        return Refusal::AbsolutePath;
    case PathProblem::DriveLetter:
        return Refusal::DriveLetter;
    case PathProblem::ParentComponent:
    case PathProblem::None:
        break;
    }
    return Refusal::ParentComponent;
}

// A name as UTF-8. Zip, rar, lha and cab names without a Unicode mark are read as DOS code page
// 850 (which agrees with 437 on the umlauts); what still is no UTF-8, such as old tar names, is
// taken as Windows-1252.
std::optional<std::string> utf8Name(const char* utf8, const char* raw)
{
    const char* name = utf8 ? utf8 : raw;
    if (!name)
        return std::nullopt;
    std::string text(name);
    if (!isValidUtf8(text))
        text = windows1252ToUtf8(text);
    return text;
}

struct ArchiveDeleter {
    void operator()(struct archive* handle) const { archive_read_free(handle); }
};
using ArchiveHandle = std::unique_ptr<struct archive, ArchiveDeleter>;

bool startsWithProgramHeader(const std::string& path)
{
    std::ifstream file(nativePath(path), std::ios::binary);
    char magic[2] = {};
    return file.read(magic, 2) && magic[0] == 'M' && magic[1] == 'Z';
}

bool startsWithGzipHeader(const std::string& path)
{
    std::ifstream file(nativePath(path), std::ios::binary);
    unsigned char magic[2] = {};
    return file.read(reinterpret_cast<char*>(magic), 2) && magic[0] == 0x1F && magic[1] == 0x8B;
}

// Opens the archive with the formats and filters that campaigns come in. Only compressions that
// libarchive decodes itself are enabled: none of them starts another program.
ArchiveHandle openArchive(const std::string& path)
{
    {
        std::ifstream probe(nativePath(path), std::ios::binary);
        std::error_code ignored;
        if (!probe || fs::is_directory(nativePath(path), ignored))
            refuse(Refusal::Unreadable, fileNameOf(path));
    }
    ArchiveHandle handle(archive_read_new());
    struct archive* a = handle.get();
    archive_read_support_filter_gzip(a);
    archive_read_support_filter_bzip2(a);
    archive_read_support_filter_xz(a);
    archive_read_support_filter_lzma(a);
    archive_read_support_filter_lzip(a);
    archive_read_support_filter_zstd(a);
    archive_read_support_filter_lz4(a);
    archive_read_support_filter_compress(a);
    archive_read_support_format_zip(a);
    archive_read_support_format_7zip(a);
    archive_read_support_format_rar(a);
    archive_read_support_format_rar5(a);
    archive_read_support_format_tar(a);
    archive_read_support_format_lha(a);
    archive_read_support_format_cab(a);
    archive_read_set_options(
        a, "zip:hdrcharset=CP850,rar:hdrcharset=CP850,lha:hdrcharset=CP850,cab:hdrcharset=CP850");
#ifdef _WIN32
    const int opened = archive_read_open_filename_w(a, nativePath(path).c_str(), ReadBlockSize);
#else
    const int opened = archive_read_open_filename(a, path.c_str(), ReadBlockSize);
#endif
    if (opened != ARCHIVE_OK) {
        if (startsWithProgramHeader(path))
            refuse(Refusal::Installer, fileNameOf(path));
        refuse(Refusal::NotAnArchive, fileNameOf(path));
    }
    return handle;
}

// A failed read: encrypted where libarchive says so, else damaged.
[[noreturn]] void refuseFailedRead(struct archive* a, const std::string& entryName = {})
{
    if (archive_read_has_encrypted_entries(a) > 0)
        refuse(Refusal::Encrypted, entryName);
    refuse(Refusal::Corrupt);
}

// Whether each entry's data lies in one piece of the file, packed on its own: zip and lha, and a
// tar that is not compressed as a whole. Then the read position counts an entry's packed bytes,
// and passing over an entry moves the position without unpacking anything. 7z, rar and cab pack
// many files into shared blocks, and the reader moves about in the file (7z reads its index at
// the end first); a compressed tar is one stream. There the position says nothing about one
// entry, and passing over an entry unpacks it.
bool entriesPackedApart(struct archive* a)
{
    if (archive_filter_code(a, 0) != ARCHIVE_FILTER_NONE)
        return false;
    switch (archive_format(a) & ARCHIVE_FORMAT_BASE_MASK) {
    case ARCHIVE_FORMAT_ZIP:
    case ARCHIVE_FORMAT_TAR:
    case ARCHIVE_FORMAT_LHA:
        return true;
    default:
        return false;
    }
}

enum class EntryKind { File, Folder, Symlink, Hardlink };

struct Entry {
    EntryPath path;
    EntryKind kind = EntryKind::File;
    std::string symlinkTarget; // as stored
    EntryPath hardlinkTarget;
    std::uint64_t size = 0;
    // The bytes its data takes in the archive, where entries are packed apart; else 0.
    std::uint64_t packedSize = 0;
};

// Which of an entry's names is meant.
enum class NameOf { Entry, HardlinkTarget, SymlinkTarget };

// One of the entry's names as UTF-8; nullopt where it has none. On Windows libarchive keeps names
// as UTF-16 and gives out UTF-8 only through the ANSI code page, which fails for a letter beyond
// it ("Łódź"): there the UTF-16 form is taken. Names stored without their code page are then given
// back as the UTF-8 they were written in where that is what they hold.
std::optional<std::string> entryName(struct archive* a, struct archive_entry* header, NameOf which)
{
    std::optional<std::string> name;
#ifdef _WIN32
    const wchar_t* wide = which == NameOf::Entry            ? archive_entry_pathname_w(header)
                          : which == NameOf::HardlinkTarget ? archive_entry_hardlink_w(header)
                                                            : archive_entry_symlink_w(header);
    if (wide)
        name = utf8FromWide(wide);
#endif
    if (!name) {
        switch (which) {
        case NameOf::Entry:
            name = utf8Name(archive_entry_pathname_utf8(header), archive_entry_pathname(header));
            break;
        case NameOf::HardlinkTarget:
            name = utf8Name(archive_entry_hardlink_utf8(header), archive_entry_hardlink(header));
            break;
        case NameOf::SymlinkTarget:
            name = utf8Name(archive_entry_symlink_utf8(header), archive_entry_symlink(header));
            break;
        }
    }
    if (!name)
        return std::nullopt;
    switch (archive_format(a) & ARCHIVE_FORMAT_BASE_MASK) {
    case ARCHIVE_FORMAT_ZIP:
    case ARCHIVE_FORMAT_RAR:
    case ARCHIVE_FORMAT_RAR_V5:
    case ARCHIVE_FORMAT_LHA:
    case ARCHIVE_FORMAT_CAB:
        return archive_names::nameAsStored(*name,
                                           archive_names::UndeclaredReading::DosCodePage850);
#ifdef _WIN32
    case ARCHIVE_FORMAT_TAR:
        return archive_names::nameAsStored(*name, archive_names::UndeclaredReading::Windows1252);
#endif
    default:
        return name;
    }
}

// The header of the entry just read, checked. nullopt for the archive's top itself ("./").
std::optional<Entry> checkedEntry(struct archive* a, struct archive_entry* header)
{
    const std::optional<std::string> name = entryName(a, header, NameOf::Entry);
    if (!name)
        refuse(Refusal::Corrupt);
    const CheckedPath checked = checkEntryPath(*name);
    if (checked.problem != PathProblem::None)
        refuse(refusalOf(checked.problem), *name);
    if (archive_entry_is_encrypted(header))
        refuse(Refusal::Encrypted, *name);

    Entry entry;
    entry.path = checked.components;
    entry.size = archive_entry_size_is_set(header) && archive_entry_size(header) > 0
                     ? static_cast<std::uint64_t>(archive_entry_size(header))
                     : 0;
    if (archive_entry_hardlink(header) || archive_entry_hardlink_w(header)) {
        const std::optional<std::string> target = entryName(a, header, NameOf::HardlinkTarget);
        const CheckedPath targetPath = checkEntryPath(target.value_or(std::string()));
        if (targetPath.problem != PathProblem::None || targetPath.components.empty())
            refuse(Refusal::LinkOutside, *name);
        entry.kind = EntryKind::Hardlink;
        entry.hardlinkTarget = targetPath.components;
    } else {
        switch (archive_entry_filetype(header)) {
        case AE_IFREG:
            entry.kind = EntryKind::File;
            break;
        case AE_IFDIR:
            entry.kind = EntryKind::Folder;
            break;
        case AE_IFLNK: {
            entry.kind = EntryKind::Symlink;
            const std::optional<std::string> target = entryName(a, header, NameOf::SymlinkTarget);
            entry.symlinkTarget = target.value_or(std::string());
            break;
        }
        default:
            refuse(Refusal::SpecialFile, *name);
        }
    }
    if (entry.path.empty())
        return std::nullopt;
    return entry;
}

struct Scan {
    std::vector<Entry> entries;
    std::map<std::string, std::string> symlinks; // PathSpellings::key -> stored target
    // Every path of the entries below is spelled as its first spelling in the archive.
    PathSpellings spellings;
    EntryPath root;
    std::uint64_t bytesInRoot = 0;
    // The files and folders that unpacking the campaign makes, before any copy for a link.
    std::uint64_t itemsInRoot = 0;
};

std::string foldedAscii(std::string name)
{
    for (char& c : name) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return name;
}

// The shallowest folder holding folders named Maps and Missions in any case; of several equally
// deep, the one that comes first in the archive.
std::optional<EntryPath> findCampaignRoot(const std::vector<Entry>& entries)
{
    struct Folder {
        size_t firstSeen = 0;
        std::set<std::string> subfolders; // folded names
    };
    std::map<EntryPath, Folder> folders;
    size_t order = 0;
    const auto noteFolder = [&](const EntryPath& path) {
        folders.try_emplace(path, Folder{order++, {}});
        if (!path.empty()) {
            const EntryPath parent(path.begin(), path.end() - 1);
            folders.try_emplace(parent, Folder{order++, {}});
            folders[parent].subfolders.insert(foldedAscii(path.back()));
        }
    };
    noteFolder({});
    for (const Entry& entry : entries) {
        for (size_t depth = 1; depth < entry.path.size(); ++depth)
            noteFolder(EntryPath(entry.path.begin(), entry.path.begin() + depth));
        if (entry.kind == EntryKind::Folder)
            noteFolder(entry.path);
    }
    const std::map<EntryPath, Folder>::value_type* best = nullptr;
    for (const auto& folder : folders) {
        const auto& names = folder.second.subfolders;
        if (!names.count("maps") || !names.count("missions"))
            continue;
        if (!best || folder.first.size() < best->first.size() ||
            (folder.first.size() == best->first.size() &&
             folder.second.firstSeen < best->second.firstSeen))
            best = &folder;
    }
    if (!best)
        return std::nullopt;
    return best->first;
}

// The path for a message, its last name cut short where longer than a name may be.
std::string shortenedName(EntryPath path)
{
    std::string& name = path.back();
    if (name.size() > NameMax) {
        size_t cut = 40;
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
            --cut; // not inside a character
        name = name.substr(0, cut) + "...";
    }
    return joined(path);
}

SymlinkLookup lookupIn(const std::map<std::string, std::string>& symlinks)
{
    return [&symlinks](const EntryPath& path) -> std::optional<std::string> {
        const auto found = symlinks.find(PathSpellings::key(path));
        if (found == symlinks.end())
            return std::nullopt;
        return found->second;
    };
}

class Unpacker {
public:
    Unpacker(const std::string& archivePath, const ProgressCallback& progress,
             const UnpackLimits& limits)
        : m_archivePath(archivePath), m_progress(progress), m_limits(limits)
    {
        std::error_code ignored;
        const auto size = fs::file_size(archivePath, ignored);
        m_archiveSize = size == static_cast<std::uintmax_t>(-1) ? 0 : size;
    }

    Scan scan();
    void checkGzipStream();
    // Unpacks the root's subtree into folder, which exists and is empty.
    void unpack(const Scan& scan, const fs::path& folder);

private:
    void report(UnpackProgress::Phase phase, std::uint64_t done, std::uint64_t total)
    {
        if (m_progress && !m_progress(UnpackProgress{phase, done, total}))
            throw UnpackCancelled();
    }
    void addWritten(std::uint64_t bytes)
    {
        m_written += bytes;
        if (m_written > m_limits.maxUnpackedBytes)
            refuse(Refusal::TooLarge, {}, m_limits);
    }
    // Whether bytes of an entry grow beyond what its whole packed data may give, once they are
    // more than the floor. Where the format tells no entry's packed bytes, only the archive
    // counts.
    bool entryOverGrown(struct archive* a, std::uint64_t bytes, std::uint64_t packedSize) const
    {
        return entriesPackedApart(a) && bytes > m_limits.inflationFloorBytes &&
               bytes > m_limits.maxInflation * packedSize;
    }
    // The same for all bytes unpacked from the archive, against its size.
    bool archiveOverGrown(std::uint64_t bytes) const
    {
        return bytes > m_limits.archiveInflationFloorBytes && m_archiveSize > 0 &&
               bytes > m_limits.maxInflation * m_archiveSize;
    }
    // Refuses an entry that has grown beyond its limit, measured over its whole packed data, or
    // an archive that has grown beyond its own. As produced only grows, the first moment it
    // passes the limit is enough to know.
    void checkGrowth(struct archive* a, const Entry& entry, std::uint64_t produced)
    {
        if (entryOverGrown(a, produced, entry.packedSize))
            refuse(Refusal::Inflation, joined(entry.path), m_limits);
        if (archiveOverGrown(m_fromArchive))
            refuse(Refusal::Inflation, {}, m_limits);
    }
    // Passes over the data of the entry just read. Where that unpacks it (7z, rar, cab, a
    // compressed tar), block by block, with a report after each, so that a cancel also stops it
    // inside one large entry.
    void passOver(struct archive* a, UnpackProgress::Phase phase, std::uint64_t total,
                  const std::string& entryName);
    // One more file or folder on disk.
    void addMade()
    {
        if (++m_made > m_limits.maxEntries)
            refuse(Refusal::TooManyEntries, {}, m_limits);
    }
    void writeFile(struct archive* a, const Entry& entry, const fs::path& file,
                   std::uint64_t total);
    void copyLinked(const fs::path& from, const fs::path& to, std::uint64_t total);
    void copyLinkedFile(const fs::path& from, const fs::path& to, std::uint64_t total);

    std::string m_archivePath;
    const ProgressCallback& m_progress;
    const UnpackLimits& m_limits;
    std::uint64_t m_archiveSize = 0;
    std::uint64_t m_written = 0;
    std::uint64_t m_fromArchive = 0; // m_written without the copies for links
    std::uint64_t m_made = 0;
};

// libarchive inflates gzip streams without testing their check sums, so damage that still
// inflates would pass unnoticed: zlib reads the stream once and tests each member's sum.
void Unpacker::checkGzipStream()
{
#ifdef _WIN32
    gzFile stream = gzopen_w(nativePath(m_archivePath).c_str(), "rb");
#else
    gzFile stream = gzopen(m_archivePath.c_str(), "rb");
#endif
    if (!stream)
        refuse(Refusal::Unreadable, fileNameOf(m_archivePath));
    struct Closer {
        gzFile stream;
        ~Closer() { gzclose(stream); }
    } closer{stream};
    gzbuffer(stream, 256 * 1024);
    std::vector<char> buffer(256 * 1024);
    for (;;) {
        const int read = gzread(stream, buffer.data(), static_cast<unsigned>(buffer.size()));
        if (read < 0)
            refuse(Refusal::Corrupt);
        if (read == 0)
            break;
        const z_off_t position = gzoffset(stream);
        report(UnpackProgress::Phase::Checking,
               position > 0 ? std::uint64_t(position) / 2 : 0, m_archiveSize);
    }
    int error = Z_OK;
    gzerror(stream, &error);
    if (error != Z_OK)
        refuse(Refusal::Corrupt);
}

Scan Unpacker::scan()
{
    Scan scan;
    if (startsWithGzipHeader(m_archivePath))
        checkGzipStream();
    ArchiveHandle handle = openArchive(m_archivePath);
    struct archive* a = handle.get();
    std::uint64_t count = 0;
    std::uint64_t declared = 0;
    // Where each header's data starts in the file, and each entry's.
    std::vector<std::uint64_t> dataStarts;
    std::vector<std::uint64_t> entryStarts;
    report(UnpackProgress::Phase::Checking, 0, m_archiveSize);
    for (;;) {
        struct archive_entry* header = nullptr;
        const int status = archive_read_next_header(a, &header);
        if (status == ARCHIVE_EOF)
            break;
        if (status < ARCHIVE_WARN)
            refuseFailedRead(a);
        if (++count > m_limits.maxEntries)
            refuse(Refusal::TooManyEntries, {}, m_limits);
        std::optional<Entry> entry = checkedEntry(a, header);
        if (entry) {
            entry->path = scan.spellings.note(entry->path);
            entry->hardlinkTarget = scan.spellings.spelled(entry->hardlinkTarget);
            declared += entry->size;
            if (declared > m_limits.maxUnpackedBytes)
                refuse(Refusal::TooLarge, {}, m_limits);
            if (entry->kind == EntryKind::Symlink)
                scan.symlinks[PathSpellings::key(entry->path)] = entry->symlinkTarget;
        }
        const la_int64_t dataStart = archive_filter_bytes(a, -1);
        dataStarts.push_back(std::uint64_t(std::max<la_int64_t>(dataStart, 0)));
        if (entry) {
            entryStarts.push_back(dataStarts.back());
            scan.entries.push_back(std::move(*entry));
        }
        passOver(a, UnpackProgress::Phase::Checking, m_archiveSize,
                 entry ? joined(scan.entries.back().path) : std::string());
        const la_int64_t position = archive_filter_bytes(a, -1);
        report(UnpackProgress::Phase::Checking, position > 0 ? std::uint64_t(position) : 0,
               m_archiveSize);
    }
    // Where entries are packed apart, an entry's data ends at the latest where the next entry in
    // the file starts, or with the file: its packed size, give or take the next header.
    if (entriesPackedApart(a)) {
        std::sort(dataStarts.begin(), dataStarts.end());
        for (size_t index = 0; index < scan.entries.size(); ++index) {
            const std::uint64_t start = entryStarts[index];
            const auto next = std::upper_bound(dataStarts.begin(), dataStarts.end(), start);
            const std::uint64_t end = next != dataStarts.end() ? *next : m_archiveSize;
            scan.entries[index].packedSize = end > start ? end - start : 0;
        }
    }

    const std::optional<EntryPath> root = findCampaignRoot(scan.entries);
    if (!root)
        refuse(Refusal::NoCampaign);
    scan.root = *root;

    const SymlinkLookup lookup = lookupIn(scan.symlinks);
    for (const Entry& entry : scan.entries) {
        const bool inCampaign = isWithin(entry.path, scan.root) && entry.path != scan.root;
        // Links beside the campaign are not unpacked, but must not lead out of the archive.
        const EntryPath& boundary = inCampaign ? scan.root : EntryPath();
        if (entry.kind == EntryKind::Symlink &&
            resolveSymlink(entry.path, entry.symlinkTarget, boundary, lookup).kind ==
                LinkResolution::Kind::Outside)
            refuse(Refusal::LinkOutside, joined(entry.path));
        if (entry.kind == EntryKind::Hardlink && inCampaign &&
            (!isWithin(entry.hardlinkTarget, scan.root) || entry.hardlinkTarget == scan.root))
            refuse(Refusal::LinkOutside, joined(entry.path));
        if (!inCampaign)
            continue;
        scan.bytesInRoot += entry.size;
        // Known before anything is written: the size the entry declares.
        if (entryOverGrown(a, entry.size, entry.packedSize))
            refuse(Refusal::Inflation, joined(entry.path), m_limits);
    }
    if (archiveOverGrown(scan.bytesInRoot))
        refuse(Refusal::Inflation, {}, m_limits);

    // What unpacking makes on disk. Every folder counts as an entry, also those that an archive
    // only names as the parents of its files: each costs as much as a file.
    std::set<std::string> folders;
    std::set<std::string> files;
    std::set<std::string> linkedFiles; // hard links without data, counted as they are copied
    for (const Entry& entry : scan.entries) {
        if (!isWithin(entry.path, scan.root) || entry.path == scan.root)
            continue;
        for (size_t depth = scan.root.size(); depth < entry.path.size(); ++depth) {
            if (entry.path[depth].size() > NameMax)
                refuse(
                    Refusal::NameTooLong,
                    shortenedName(EntryPath(entry.path.begin(), entry.path.begin() + depth + 1)));
        }
        for (size_t depth = scan.root.size() + 1; depth < entry.path.size(); ++depth)
            folders.insert(joined(EntryPath(entry.path.begin(), entry.path.begin() + depth)));
        if (entry.kind == EntryKind::Folder)
            folders.insert(joined(entry.path));
        else if (entry.kind == EntryKind::File ||
                 (entry.kind == EntryKind::Hardlink && entry.size > 0))
            files.insert(joined(entry.path));
        else if (entry.kind == EntryKind::Hardlink)
            linkedFiles.insert(joined(entry.path));
        if (folders.size() + files.size() > m_limits.maxEntries)
            refuse(Refusal::TooManyEntries, {}, m_limits);
    }
    // A link's copy gives way to what stands in its place; a file cannot.
    for (const std::set<std::string>* fileNames : {&files, &linkedFiles}) {
        for (const std::string& file : *fileNames) {
            if (folders.count(file))
                refuse(Refusal::FileAndFolder, file);
        }
    }
    scan.itemsInRoot = folders.size() + files.size();
    return scan;
}

// Makes the folder and the levels above it that are missing. On Windows through the wide
// functions, which take a folder of any length (see systemPath). True when it made the folder.
bool makeFolders(const fs::path& folder)
{
#ifdef _WIN32
    const std::wstring target = platform_file::systemPath(folder);
    const DWORD attributes = GetFileAttributesW(target.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return false;
    if (folder.has_relative_path() && folder.parent_path() != folder)
        makeFolders(folder.parent_path());
    if (CreateDirectoryW(target.c_str(), nullptr))
        return true;
    const DWORD error = GetLastError();
    if (error == ERROR_ALREADY_EXISTS)
        return false;
    throw fs::filesystem_error("create_directory", folder,
                               std::error_code(int(error), std::system_category()));
#else
    return fs::create_directories(folder);
#endif
}

// A new file that an entry unpacks into: never written through a link, never executable.
// Blocks are written at their offsets, so that a sparse entry's holes stay zeros.
class OutputFile {
public:
    explicit OutputFile(const fs::path& file) : m_file(file)
    {
#ifdef _WIN32
        // FILE_FLAG_OPEN_REPARSE_POINT: a link in the file's place is replaced, not followed.
        m_handle = CreateFileW(platform_file::systemPath(file).c_str(), GENERIC_WRITE, 0, nullptr,
                               CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        if (m_handle == INVALID_HANDLE_VALUE)
            fail("open", GetLastError());
#else
        m_descriptor =
            ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (m_descriptor < 0)
            fail("open", errno);
#endif
    }
    ~OutputFile()
    {
#ifdef _WIN32
        CloseHandle(m_handle);
#else
        ::close(m_descriptor);
#endif
    }
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    void writeAt(const char* bytes, size_t size, std::uint64_t offset)
    {
        for (size_t written = 0; written < size;) {
#ifdef _WIN32
            OVERLAPPED place{};
            const std::uint64_t at = offset + written;
            place.Offset = static_cast<DWORD>(at);
            place.OffsetHigh = static_cast<DWORD>(at >> 32);
            DWORD count = 0;
            const DWORD chunk = static_cast<DWORD>(std::min<size_t>(size - written, 1u << 30));
            if (!WriteFile(m_handle, bytes + written, chunk, &count, &place))
                fail("write", GetLastError());
            written += count;
#else
            const ssize_t result = ::pwrite(m_descriptor, bytes + written, size - written,
                                            static_cast<off_t>(offset + written));
            if (result < 0) {
                if (errno == EINTR)
                    continue;
                fail("write", errno);
            }
            written += static_cast<size_t>(result);
#endif
        }
    }

    void resize(std::uint64_t size)
    {
#ifdef _WIN32
        LARGE_INTEGER end;
        end.QuadPart = static_cast<LONGLONG>(size);
        if (!SetFilePointerEx(m_handle, end, nullptr, FILE_BEGIN) || !SetEndOfFile(m_handle))
            fail("truncate", GetLastError());
#else
        if (::ftruncate(m_descriptor, static_cast<off_t>(size)) != 0)
            fail("truncate", errno);
#endif
    }

private:
#ifdef _WIN32
    [[noreturn]] void fail(const char* operation, DWORD error) const
    {
        throw fs::filesystem_error(operation, m_file,
                                   std::error_code(int(error), std::system_category()));
    }
    HANDLE m_handle = INVALID_HANDLE_VALUE;
#else
    [[noreturn]] void fail(const char* operation, int error) const
    {
        throw fs::filesystem_error(operation, m_file,
                                   std::error_code(error, std::generic_category()));
    }
    int m_descriptor = -1;
#endif
    fs::path m_file;
};

fs::path below(const fs::path& folder, const EntryPath& path, size_t skip)
{
    fs::path result = folder;
    for (size_t i = skip; i < path.size(); ++i)
        result /= fs::path(std::u8string(path[i].begin(), path[i].end()));
    return result;
}

void Unpacker::passOver(struct archive* a, UnpackProgress::Phase phase, std::uint64_t total,
                        const std::string& entryName)
{
    if (entriesPackedApart(a)) {
        if (archive_read_data_skip(a) < ARCHIVE_WARN)
            refuseFailedRead(a, entryName);
        return;
    }
    for (;;) {
        const void* block = nullptr;
        size_t size = 0;
        la_int64_t offset = 0;
        const int status = archive_read_data_block(a, &block, &size, &offset);
        if (status == ARCHIVE_EOF)
            return;
        if (status != ARCHIVE_OK)
            refuseFailedRead(a, entryName);
        if (phase == UnpackProgress::Phase::Checking) {
            const la_int64_t position = archive_filter_bytes(a, -1);
            report(phase, position > 0 ? std::uint64_t(position) : 0, total);
        } else {
            report(phase, m_written, total);
        }
    }
}

void Unpacker::writeFile(struct archive* a, const Entry& entry, const fs::path& file,
                         std::uint64_t total)
{
    makeFolders(file.parent_path());
    OutputFile output(file);
    // A sparse entry stores only its data; its holes unpack to zeros all the same. The entry
    // counts as the larger of the bytes delivered and the file's extent, ending at its declared
    // size.
    std::uint64_t delivered = 0;
    std::uint64_t end = 0;
    std::uint64_t produced = 0;
    const auto grow = [&](std::uint64_t counted) {
        if (counted <= produced)
            return;
        m_fromArchive += counted - produced;
        addWritten(counted - produced);
        produced = counted;
        checkGrowth(a, entry, produced);
    };
    for (;;) {
        const void* block = nullptr;
        size_t size = 0;
        la_int64_t offset = 0;
        const int status = archive_read_data_block(a, &block, &size, &offset);
        if (status == ARCHIVE_EOF)
            break;
        if (status != ARCHIVE_OK)
            refuseFailedRead(a, joined(entry.path));
        delivered += size;
        end = std::max<std::uint64_t>(end, std::uint64_t(offset) + size);
        grow(std::max(delivered, end));
        output.writeAt(static_cast<const char*>(block), size, std::uint64_t(offset));
        report(UnpackProgress::Phase::Unpacking, m_written, total);
    }
    // A sparse file's trailing hole.
    grow(std::max(produced, entry.size));
    output.resize(std::max(end, entry.size));
}

void Unpacker::copyLinkedFile(const fs::path& from, const fs::path& to, std::uint64_t total)
{
    addMade();
    addWritten(fs::file_size(from));
    fs::copy_file(from, to);
    report(UnpackProgress::Phase::Unpacking, m_written, total);
}

// Copies what a link points at one file or folder at a time. Links that point at each other's
// folders multiply: every copy counts against the limits as an entry of the archive does, and
// the progress callback can stop it between any two.
void Unpacker::copyLinked(const fs::path& from, const fs::path& to, std::uint64_t total)
{
    std::error_code error;
    if (fs::exists(fs::symlink_status(to, error)))
        return; // the place is taken; the entry there stays
    const fs::file_status source = fs::symlink_status(from, error);
    if (fs::is_regular_file(source)) {
        fs::create_directories(to.parent_path());
        copyLinkedFile(from, to, total);
    } else if (fs::is_directory(source)) {
        addMade();
        fs::create_directories(to);
        report(UnpackProgress::Phase::Unpacking, m_written, total);
        for (auto item = fs::recursive_directory_iterator(from);
             item != fs::recursive_directory_iterator(); ++item) {
            const fs::path place = to / item->path().lexically_relative(from);
            const fs::file_status status = item->symlink_status();
            if (fs::is_directory(status)) {
                addMade();
                fs::create_directory(place);
                report(UnpackProgress::Phase::Unpacking, m_written, total);
            } else if (fs::is_regular_file(status)) {
                copyLinkedFile(item->path(), place, total);
            }
        }
    }
}

void Unpacker::unpack(const Scan& scan, const fs::path& folder)
{
    ArchiveHandle handle = openArchive(m_archivePath);
    struct archive* a = handle.get();
    const size_t rootDepth = scan.root.size();
    std::vector<std::pair<fs::path, fs::path>> linkCopies; // from, to
    m_made = scan.itemsInRoot;
    const SymlinkLookup lookup = lookupIn(scan.symlinks);
    // The entries come in the order the scan saw them.
    size_t index = 0;
    report(UnpackProgress::Phase::Unpacking, 0, scan.bytesInRoot);
    for (;;) {
        struct archive_entry* header = nullptr;
        const int status = archive_read_next_header(a, &header);
        if (status == ARCHIVE_EOF)
            break;
        if (status < ARCHIVE_WARN)
            refuseFailedRead(a);
        std::optional<Entry> entry = checkedEntry(a, header);
        if (entry) {
            entry->path = scan.spellings.spelled(entry->path);
            entry->hardlinkTarget = scan.spellings.spelled(entry->hardlinkTarget);
        }
        if (entry && index < scan.entries.size())
            entry->packedSize = scan.entries[index++].packedSize;
        if (!entry || !isWithin(entry->path, scan.root) || entry->path.size() == rootDepth) {
            passOver(a, UnpackProgress::Phase::Unpacking, scan.bytesInRoot,
                     entry ? joined(entry->path) : std::string());
            continue;
        }
        const fs::path place = below(folder, entry->path, rootDepth);
        switch (entry->kind) {
        case EntryKind::Folder:
            makeFolders(place);
            break;
        case EntryKind::File:
            writeFile(a, *entry, place, scan.bytesInRoot);
            break;
        case EntryKind::Hardlink:
            if (entry->size > 0) // a hard link that carries its data
                writeFile(a, *entry, place, scan.bytesInRoot);
            else
                linkCopies.emplace_back(below(folder, entry->hardlinkTarget, rootDepth), place);
            break;
        case EntryKind::Symlink: {
            // No link is made on disk: a link inside the campaign becomes a copy of its target.
            const LinkResolution resolved =
                resolveSymlink(entry->path, entry->symlinkTarget, scan.root, lookup);
            if (resolved.kind == LinkResolution::Kind::Outside)
                refuse(Refusal::LinkOutside, joined(entry->path));
            const EntryPath target = scan.spellings.spelled(resolved.target);
            if (resolved.kind == LinkResolution::Kind::Inside && target != entry->path)
                linkCopies.emplace_back(below(folder, target, rootDepth), place);
            break;
        }
        }
    }
    for (const auto& [from, to] : linkCopies) {
        // A link to a folder that holds the link itself would copy without end.
        const std::u8string fromText = from.lexically_normal().generic_u8string() + u8"/";
        if (to.lexically_normal().generic_u8string().starts_with(fromText))
            continue;
        copyLinked(from, to, scan.bytesInRoot);
    }
}

// A new empty folder with a unique name inside parent.
fs::path makeTemporaryFolder(const fs::path& parent)
{
#ifdef _WIN32
    std::random_device random;
    for (int attempt = 0;; ++attempt) {
        const fs::path folder = parent / (".tavrolin-entpacken-" + std::to_string(random()));
        if (CreateDirectoryW(platform_file::systemPath(folder).c_str(), nullptr))
            return folder;
        const DWORD error = GetLastError();
        if (error != ERROR_ALREADY_EXISTS || attempt >= 100)
            throw fs::filesystem_error("create_directory", folder,
                                       std::error_code(int(error), std::system_category()));
    }
#else
    std::string pattern = (parent / ".tavrolin-entpacken-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw fs::filesystem_error("mkdtemp", parent,
                                   std::error_code(errno, std::generic_category()));
    return pattern;
#endif
}

// Renames folder to the first free name among name, "name (2)" ...; never replaces anything.
fs::path moveIntoPlace(const fs::path& folder, const fs::path& parent, const std::string& name)
{
    for (int attempt = 1;; ++attempt) {
        const std::string candidate = numberedName(name, attempt);
        const fs::path destination = parent / fs::path(std::u8string(candidate.begin(),
                                                                     candidate.end()));
#ifdef _WIN32
        // Without MOVEFILE_REPLACE_EXISTING, a move never replaces what stands there.
        if (MoveFileExW(platform_file::systemPath(folder).c_str(),
                        platform_file::systemPath(destination).c_str(), 0))
            return destination;
        const DWORD error = GetLastError();
        if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS)
            continue;
        throw fs::filesystem_error("rename", folder, destination,
                                   std::error_code(int(error), std::system_category()));
#else
        if (::renameat2(AT_FDCWD, folder.c_str(), AT_FDCWD, destination.c_str(),
                        RENAME_NOREPLACE) == 0)
            return destination;
        if (errno == EEXIST || errno == ENOTEMPTY)
            continue;
        if (errno == EINVAL || errno == ENOSYS) {
            // A file system without the no-replace rename: test first.
            std::error_code ignored;
            if (fs::exists(fs::symlink_status(destination, ignored)))
                continue;
            fs::rename(folder, destination);
            return destination;
        }
        throw fs::filesystem_error("rename", folder, destination,
                                   std::error_code(errno, std::generic_category()));
#endif
    }
}

std::string utf8Text(const fs::path& path)
{
    const std::u8string text = path.u8string();
    return {text.begin(), text.end()};
}

} // namespace

UnpackedCampaign unpackCampaign(const std::string& archivePath, const std::string& campaignsFolder,
                                const ProgressCallback& progress, const UnpackLimits& limits)
{
    [[maybe_unused]] const Utf8LocaleScope utf8Locale;
    Unpacker unpacker(archivePath, progress, limits);
    const Scan scan = unpacker.scan();

    const std::string rootName = scan.root.empty() ? archiveStem(archivePath) : scan.root.back();
    const std::string name = safeCampaignName(rootName);
    const fs::path parent(std::u8string(campaignsFolder.begin(), campaignsFolder.end()));

    bool createdParent = false;
    fs::path temporary;
    try {
        createdParent = makeFolders(parent);
        temporary = makeTemporaryFolder(parent);
        unpacker.unpack(scan, temporary);
        const fs::path destination = moveIntoPlace(temporary, parent, name);
        temporary.clear();
        UnpackedCampaign campaign;
        campaign.name = utf8Text(destination.filename());
        campaign.folder = utf8Text(destination);
        campaign.missingFiles = missingFiles(campaign.folder);
        return campaign;
    } catch (...) {
        std::error_code ignored;
        if (!temporary.empty())
            fs::remove_all(temporary, ignored);
        if (createdParent)
            fs::remove(parent, ignored); // only while empty
        try {
            throw;
        } catch (const fs::filesystem_error&) {
            refuse(Refusal::WriteFailed, campaignsFolder);
        }
    }
}

} // namespace tavrolin::archive
