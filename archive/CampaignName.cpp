/*
 * Derives a campaign's folder name as pure text work, without looking at the disk. archiveStem can
 * supply a raw name from a file path, safeCampaignName makes it fit for a folder, and numberedName
 * adds a counter when the caller finds that name taken.
 */
#include "archive/CampaignName.h"

#include "base/Windows1252.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace tavrolin::archive {

namespace {

constexpr size_t MaxNameBytes = 100;

// Length of the UTF-8 sequence that starts with byte, or 0 for a byte that cannot start one.
size_t sequenceLength(unsigned char byte)
{
    if (byte < 0x80)
        return 1;
    // 0xC0 and 0xC1 could only start overlong forms and bytes above 0xF4 would exceed U+10FFFF, so
    // they fall through to 0, as do continuation bytes.
    if (byte >= 0xC2 && byte <= 0xDF)
        return 2;
    if (byte >= 0xE0 && byte <= 0xEF)
        return 3;
    if (byte >= 0xF0 && byte <= 0xF4)
        return 4;
    return 0;
}

bool isForbiddenAscii(unsigned char c)
{
    return c < 0x20 || c == 0x7F || std::string_view("<>:\"/\\|?*").find(static_cast<char>(c)) !=
                                        std::string_view::npos;
}

std::string lowered(std::string_view text)
{
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

} // namespace

std::string safeCampaignName(std::string_view name)
{
    std::string safe;
    for (size_t position = 0; position < name.size();) {
        const auto lead = static_cast<unsigned char>(name[position]);
        size_t length = sequenceLength(lead);
        // A byte that starts nothing, or a sequence cut off by the end of the name, gives an empty
        // view; one byte is then consumed and becomes "_".
        const std::string_view character =
            length == 0 || position + length > name.size() ? std::string_view()
                                                           : name.substr(position, length);
        if (character.empty()) {
            safe += '_';
            ++position;
            continue;
        }
        position += length;
        if (length == 1 ? isForbiddenAscii(lead) : !isWindows1252Encodable(character))
            safe += '_';
        else
            safe += character;
    }
    const auto trimmable = [](char c) { return c == ' ' || c == '.'; };
    while (!safe.empty() && trimmable(safe.back()))
        safe.pop_back();
    size_t first = 0;
    while (first < safe.size() && trimmable(safe[first]))
        ++first;
    safe.erase(0, first);
    if (safe.size() > MaxNameBytes) {
        // safe[cut] is the first byte to go. With a two-byte character at offsets 99 and 100, cut
        // steps back to 99 and the whole character is dropped.
        size_t cut = MaxNameBytes;
        // Never cut a character in two.
        while (cut > 0 && (static_cast<unsigned char>(safe[cut]) & 0xC0) == 0x80)
            --cut;
        safe.resize(cut);
        // The cut can leave a blank or dot at the end again.
        while (!safe.empty() && trimmable(safe.back()))
            safe.pop_back();
    }
    return safe.empty() ? std::string("Kampagne") : safe;
}

std::string archiveStem(std::string_view filePath)
{
    const size_t slash = filePath.find_last_of("/\\");
    std::string_view name = slash == std::string_view::npos ? filePath : filePath.substr(slash + 1);
    static const std::array<std::string_view, 21> endings{
        ".tar.gz", ".tar.bz2", ".tar.xz", ".tar.zst", ".tar.lz", ".tar.lz4", ".tar.lzma",
        ".tar.z",  ".tgz",     ".tbz2",   ".tbz",     ".txz",    ".tzst",    ".tar",
        ".zip",    ".7z",      ".rar",    ".lha",     ".lzh",    ".cab",     ".exe"};
    const std::string lower = lowered(name);
    for (const std::string_view ending : endings) {
        // The strict comparison keeps a file named just ".zip" from ending up empty. Only one
        // ending goes: "a.zip.exe" gives "a.zip".
        if (lower.size() > ending.size() && lower.ends_with(ending)) {
            name.remove_suffix(ending.size());
            break;
        }
    }
    return std::string(name);
}

std::string numberedName(const std::string& name, int attempt)
{
    // The counter comes on top of safeCampaignName's 100-byte limit.
    return attempt <= 1 ? name : name + " (" + std::to_string(attempt) + ")";
}

} // namespace tavrolin::archive
