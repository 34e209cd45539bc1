// The path checks of archive entries: whatever name an archive gives, an accepted path joined to
// a folder stays below that folder, and a symbolic link found inside a campaign never resolves to
// a place outside it, also when it is followed through itself. Input: an entry name, a line
// break, a link target.
#include "archive/EntryPath.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

using namespace tavrolin::archive;

namespace {

void requireBelow(const EntryPath& path)
{
    const std::filesystem::path base("/base");
    std::filesystem::path joinedPath = base;
    for (const std::string& name : path) {
        if (name.empty() || name == "." || name == ".." ||
            name.find_first_of("/\\") != std::string::npos)
            std::abort();
        joinedPath /= name;
    }
    const std::string normal = joinedPath.lexically_normal().string();
    if (normal != "/base" && normal.rfind("/base/", 0) != 0)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const size_t lineBreak = input.find('\n');
    const std::string_view name = input.substr(0, lineBreak);
    const std::string_view target =
        lineBreak == std::string_view::npos ? std::string_view() : input.substr(lineBreak + 1);

    const CheckedPath checked = checkEntryPath(name);
    if (checked.problem != PathProblem::None) {
        if (!checked.components.empty())
            std::abort();
        return 0;
    }
    requireBelow(checked.components);
    if (checked.components.size() < 2)
        return 0;

    // The first folder is the campaign; the entry is a link to target, and so is every place
    // named like the entry's folder, so that resolutions run through links and round in circles.
    const EntryPath boundary{checked.components.front()};
    const EntryPath& link = checked.components;
    const std::string folderOfLink = joined(EntryPath(link.begin(), link.end() - 1));
    const std::string targetText(target);
    const SymlinkLookup lookup = [&](const EntryPath& path) -> std::optional<std::string> {
        const std::string text = joined(path);
        if (text == joined(link) || text == folderOfLink + "/loop")
            return targetText;
        return std::nullopt;
    };
    const LinkResolution resolution = resolveSymlink(link, target, boundary, lookup);
    if (resolution.kind == LinkResolution::Kind::Inside) {
        if (!isWithin(resolution.target, boundary))
            std::abort();
        requireBelow(resolution.target);
    }
    return 0;
}
