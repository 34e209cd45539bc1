/*
 * Turns the names stored in an archive into lists of path components and works on those lists
 * alone, without touching the disk. A raw name is first checked and split; the resulting path can
 * then be given the spelling first seen for it, tested against a folder, or used as the start of a
 * symbolic link's walk. Comparisons between paths are exact, so spellings have to be unified
 * beforehand wherever case may differ. PathSpellings holds the only state kept between calls, and
 * its answers depend on the order in which paths were noted.
 */
#include "archive/EntryPath.h"

#include <cctype>

namespace tavrolin::archive {

namespace {

bool isSeparator(char c)
{
    return c == '/' || c == '\\';
}

bool startsWithDriveLetter(std::string_view name)
{
    // isalpha is undefined for negative values, which a plain char of a UTF-8 name can have, hence
    // the cast.
    return name.size() >= 2 && std::isalpha(static_cast<unsigned char>(name[0])) &&
           name[1] == ':';
}

// The names between separators, empty ones and "." dropped.
std::vector<std::string_view> splitNames(std::string_view text)
{
    // The views point into text, so they must not outlive it. "a//./b/" gives "a" and "b".
    std::vector<std::string_view> names;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = start;
        while (end < text.size() && !isSeparator(text[end]))
            ++end;
        const std::string_view name = text.substr(start, end - start);
        if (!name.empty() && name != ".")
            names.push_back(name);
        // Steps over the separator; at the end of text this makes start size() + 1, which ends the
        // loop.
        start = end + 1;
    }
    return names;
}

// Links followed in one resolution before it counts as a circle.
constexpr int MaxLinkHops = 40;

} // namespace

CheckedPath checkEntryPath(std::string_view name)
{
    CheckedPath checked;
    if (!name.empty() && isSeparator(name.front())) {
        checked.problem = PathProblem::Absolute;
        return checked;
    }
    if (startsWithDriveLetter(name)) {
        checked.problem = PathProblem::DriveLetter;
        return checked;
    }
    for (const std::string_view component : splitNames(name)) {
        if (component == "..") {
            checked.problem = PathProblem::ParentComponent;
            // Names before the ".." were already collected; a refused path hands none of them
            // back.
            checked.components.clear();
            return checked;
        }
        checked.components.emplace_back(component);
    }
    return checked;
}

// Folding never changes the length, so it can be done in place. "Ä" is C3 84, thus U+00C4; adding
// 0x20 gives U+00E4, written back as C3 A4.
std::string foldedName(std::string_view name)
{
    std::string folded(name);
    for (size_t i = 0; i < folded.size(); ++i) {
        const auto lead = static_cast<unsigned char>(folded[i]);
        if (lead >= 'A' && lead <= 'Z') {
            folded[i] = static_cast<char>(lead + 0x20);
        } else if ((lead & 0xE0) == 0xC0 && i + 1 < folded.size()) {
            // The other letters that fold, U+00C0 to U+0178, all take two bytes.
            char32_t c =
                (char32_t(lead & 0x1F) << 6) | (static_cast<unsigned char>(folded[i + 1]) & 0x3F);
            // U+00D7 is the multiplication sign, which sits among the capitals but has no lower
            // case.
            if (c >= 0xC0 && c <= 0xDE && c != 0xD7)
                c += 0x20;
            else if (c == 0x152 || c == 0x160 || c == 0x17D) // Œ Š Ž
                c += 1;
            else if (c == 0x178) // Ÿ
                c = 0xFF;
            folded[i] = static_cast<char>(0xC0 | (c >> 6));
            folded[i + 1] = static_cast<char>(0x80 | (c & 0x3F));
            // The second byte is already handled.
            ++i;
        }
    }
    return folded;
}

std::string PathSpellings::key(const EntryPath& path)
{
    std::string text;
    for (const std::string& name : path) {
        text += foldedName(name);
        text += '/';
    }
    return text;
}

EntryPath PathSpellings::note(const EntryPath& path)
{
    EntryPath result;
    std::string prefix;
    for (const std::string& name : path) {
        prefix += foldedName(name);
        prefix += '/';
        // try_emplace leaves an existing entry alone, so the first spelling wins. After Camp/MAPS,
        // noting camp/Maps/a returns Camp/MAPS/a and adds only the last name.
        result.push_back(m_first.try_emplace(prefix, name).first->second);
    }
    return result;
}

EntryPath PathSpellings::spelled(const EntryPath& path) const
{
    EntryPath result;
    std::string prefix;
    for (const std::string& name : path) {
        prefix += foldedName(name);
        prefix += '/';
        // The prefix must be built just as in note(), with the closing "/", or nothing would be
        // found.
        const auto first = m_first.find(prefix);
        result.push_back(first == m_first.end() ? name : first->second);
    }
    return result;
}

std::string joined(const EntryPath& path)
{
    std::string text;
    for (const std::string& name : path) {
        if (!text.empty())
            text += '/';
        text += name;
    }
    return text;
}

bool isWithin(const EntryPath& path, const EntryPath& folder)
{
    if (path.size() < folder.size())
        return false;
    for (size_t i = 0; i < folder.size(); ++i) {
        // Whole names are compared, so Campaign does not lie inside Camp.
        if (path[i] != folder[i])
            return false;
    }
    return true;
}

// Walks the target name by name, with pending as a stack. For the link Camp/Maps/a with target
// "../b/c" the walk starts at Camp/Maps, goes up to Camp and ends at Camp/b/c.
LinkResolution resolveSymlink(const EntryPath& link, std::string_view target,
                              const EntryPath& boundary, const SymlinkLookup& lookup)
{
    LinkResolution result;
    // Names still to walk, the next one last; the walk starts in the link's folder.
    EntryPath current(link.begin(), link.end() - (link.empty() ? 0 : 1));
    std::vector<std::string> pending;
    const auto pushTarget = [&pending](std::string_view text) {
        const std::vector<std::string_view> names = splitNames(text);
        for (auto name = names.rbegin(); name != names.rend(); ++name)
            pending.emplace_back(*name);
    };
    const auto leadsOut = [](std::string_view text) {
        return (!text.empty() && isSeparator(text.front())) || startsWithDriveLetter(text);
    };

    if (leadsOut(target)) {
        result.kind = LinkResolution::Kind::Outside;
        return result;
    }
    pushTarget(target);
    int hops = 0;
    while (!pending.empty()) {
        const std::string name = std::move(pending.back());
        pending.pop_back();
        if (name == "..") {
            // Comparing lengths is enough while the walk is inside boundary. With boundary Camp, a
            // ".." at Camp itself is refused, even if later names would lead back in.
            if (current.size() <= boundary.size()) {
                result.kind = LinkResolution::Kind::Outside;
                return result;
            }
            current.pop_back();
            continue;
        }
        current.push_back(name);
        // Looked up after every name, so links in the middle of a path are followed too, and a
        // later ".." climbs from where the link leads.
        const std::optional<std::string> next = lookup ? lookup(current) : std::nullopt;
        if (!next)
            continue;
        // Counts over the whole walk: 40 links are followed, and the 41st gives up even if the
        // chain would end.
        if (++hops > MaxLinkHops)
            return result; // Unresolvable
        if (leadsOut(*next)) {
            result.kind = LinkResolution::Kind::Outside;
            return result;
        }
        // The link's own place gives way to its target, walked from the link's folder.
        current.pop_back();
        pushTarget(*next);
    }
    // Needed when link is boundary itself: the walk then starts one level above it and may end in
    // a sibling.
    if (!isWithin(current, boundary)) {
        result.kind = LinkResolution::Kind::Outside;
        return result;
    }
    result.kind = LinkResolution::Kind::Inside;
    result.target = std::move(current);
    return result;
}

} // namespace tavrolin::archive
