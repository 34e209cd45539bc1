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
    return name.size() >= 2 && std::isalpha(static_cast<unsigned char>(name[0])) &&
           name[1] == ':';
}

// The names between separators, empty ones and "." dropped.
std::vector<std::string_view> splitNames(std::string_view text)
{
    std::vector<std::string_view> names;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = start;
        while (end < text.size() && !isSeparator(text[end]))
            ++end;
        const std::string_view name = text.substr(start, end - start);
        if (!name.empty() && name != ".")
            names.push_back(name);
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
            checked.components.clear();
            return checked;
        }
        checked.components.emplace_back(component);
    }
    return checked;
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
        if (path[i] != folder[i])
            return false;
    }
    return true;
}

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
            if (current.size() <= boundary.size()) {
                result.kind = LinkResolution::Kind::Outside;
                return result;
            }
            current.pop_back();
            continue;
        }
        current.push_back(name);
        const std::optional<std::string> next = lookup ? lookup(current) : std::nullopt;
        if (!next)
            continue;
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
    if (!isWithin(current, boundary)) {
        result.kind = LinkResolution::Kind::Outside;
        return result;
    }
    result.kind = LinkResolution::Kind::Inside;
    result.target = std::move(current);
    return result;
}

} // namespace tavrolin::archive
