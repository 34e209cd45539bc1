/*
 * Works out where stored folders lie once a folder has moved, and moves files so that they can
 * still go back. Paths are compared as text with the home folder expanded; links and ".." are not
 * resolved, so both paths should come in the same form. FileMoves notes what makeFolder and move
 * did in two lists; then either finish lets the result stand or takeBack walks the lists
 * backwards. An object destroyed before either one takes its moves back.
 */
#include "catalogue/CatalogueRelocation.h"

#include "base/Errors.h"
#include "base/HomeFolder.h"
#include "base/PlatformFile.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace tavrolin::catalogue_relocation {

namespace fs = std::filesystem;

namespace {

#ifdef _WIN32
constexpr char Separator = '\\';
#else
constexpr char Separator = '/';
#endif

bool isSeparator(char c)
{
#ifdef _WIN32
    return c == '/' || c == '\\';
#else
    return c == '/';
#endif
}

bool sameCharacter(char a, char b)
{
#ifdef _WIN32
    if (isSeparator(a) && isSeparator(b))
        return true;
    // Compared byte by byte; the cast keeps bytes above 127 in UTF-8 text from reaching tolower as
    // negative values.
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
#else
    return a == b;
#endif
}

std::string withoutTrailingSeparators(std::string path)
{
    // The last character stays, so that the root "/" does not become an empty path.
    while (path.size() > 1 && isSeparator(path.back()))
        path.pop_back();
    return path;
}

// The length of from's text at the start of path where path is from or lies inside it, else
// nothing.
std::optional<size_t> prefixLength(const std::string& path, const std::string& from)
{
    const std::string base = withoutTrailingSeparators(from);
    if (base.empty() || path.size() < base.size())
        return std::nullopt;
    for (size_t i = 0; i < base.size(); ++i)
        if (!sameCharacter(path[i], base[i]))
            return std::nullopt;
    // The match must end at a component: with from "/k/alt", the path "/k/alt2" agrees in six
    // characters but goes on with "2" and is refused, while "/k/alt/x" gives 6. A from that is the
    // root ends in a separator itself, so the next character need not be one.
    if (path.size() == base.size() || isSeparator(path[base.size()]) || isSeparator(base.back()))
        return base.size();
    return std::nullopt;
}

std::string utf8Of(const fs::path& path)
{
    const std::u8string text = path.u8string();
    return {text.begin(), text.end()};
}

bool crossesFileSystems(const std::error_code& error)
{
    if (error == std::errc::cross_device_link)
        return true;
#ifdef _WIN32
    // ERROR_NOT_SAME_DEVICE: MoveFileEx without leave to copy, to another drive.
    return error.value() == 17;
#else
    return false;
#endif
}

} // namespace

bool liesIn(const std::string& path, const std::string& from)
{
    return prefixLength(expandHome(path), expandHome(from)).has_value();
}

std::optional<std::string> relocatedFolder(const std::string& stored, const std::string& from,
                                           const std::string& to)
{
    const std::string path = expandHome(stored);
    const auto length = prefixLength(path, expandHome(from));
    if (!length)
        return std::nullopt;
    std::string rest = path.substr(*length);
    std::string target = withoutTrailingSeparators(to);
    // With from "/", the rest of "/x" is "x" and lacks its separator. Otherwise the rest is empty
    // or begins with one: "/k/alt/x" moved from "/k/alt" to "/neu" gives "/neu" + "/x".
    if (!rest.empty() && !isSeparator(rest.front()) && !isSeparator(target.back()))
        target += Separator;
    return target + rest;
}

FileMoves::~FileMoves()
{
    if (!m_finished)
        takeBack();
}

void FileMoves::makeFolder(const std::string& folder)
{
    const fs::path path = platform_file::pathFromUtf8(folder);
    std::error_code error;
    std::vector<std::string> missing;
    // Climbs to the nearest folder that exists. The root is its own parent, which the break
    // catches.
    for (fs::path at = path; !at.empty() && !fs::exists(at, error); at = at.parent_path()) {
        missing.push_back(utf8Of(at));
        if (at == at.parent_path())
            break;
    }
    std::reverse(missing.begin(), missing.end());
    for (const std::string& each : missing) {
        if (!fs::create_directory(platform_file::pathFromUtf8(each), error) && error)
            throw Error("Der Ordner " + each + " konnte nicht angelegt werden: " + error.message());
        m_madeFolders.push_back(each);
    }
    if (!fs::is_directory(path, error))
        throw Error(folder + " ist kein Ordner.");
}

void FileMoves::move(const std::string& from, const std::string& to)
{
    const fs::path source = platform_file::pathFromUtf8(from);
    const fs::path target = platform_file::pathFromUtf8(to);
    std::error_code error;
    // Asks about the link itself, so that a link to nowhere counts as present too; the rename
    // could otherwise replace what lies there.
    if (fs::exists(fs::symlink_status(target, error)))
        throw Error(to + " ist schon vorhanden.");
    fs::rename(source, target, error);
    if (!error) {
        m_moves.push_back({from, to, false});
        return;
    }
    if (!crossesFileSystems(error))
        throw Error(from + " konnte nicht nach " + to + " verschoben werden: " + error.message());
    // Another file system: a copy now; the original goes once the whole move stands.
    error.clear();
    fs::copy(source, target, fs::copy_options::recursive | fs::copy_options::copy_symlinks,
             error);
    if (error) {
        std::error_code ignored;
        fs::remove_all(target, ignored);
        throw Error(from + " konnte nicht nach " + to + " kopiert werden: " + error.message());
    }
    m_moves.push_back({from, to, true});
}

std::string FileMoves::takeBack()
{
    std::string problems;
    // Last first, since a later move may have gone into something that an earlier one put there. A
    // copy is just deleted, as its original has not left its place.
    for (auto move = m_moves.rbegin(); move != m_moves.rend(); ++move) {
        std::error_code error;
        const fs::path source = platform_file::pathFromUtf8(move->from);
        const fs::path target = platform_file::pathFromUtf8(move->to);
        if (move->copied)
            fs::remove_all(target, error);
        else
            fs::rename(target, source, error);
        if (error)
            problems += move->to + " konnte nicht zurück nach " + move->from +
                        " gebracht werden: " + error.message() + "\n";
    }
    m_moves.clear();
    for (auto folder = m_madeFolders.rbegin(); folder != m_madeFolders.rend(); ++folder) {
        std::error_code ignored;
        // remove deletes a folder only when it is empty, so one that has gained other content
        // stays.
        fs::remove(platform_file::pathFromUtf8(*folder), ignored);
    }
    m_madeFolders.clear();
    m_finished = true;
    if (!problems.empty())
        problems.pop_back();
    return problems;
}

std::vector<std::string> FileMoves::finish()
{
    // Up to here the originals of copies lie at their old place, which lets takeBack work without
    // copying; once they are removed there is no way back.
    std::vector<std::string> leftOver;
    for (const Move& move : m_moves) {
        if (!move.copied)
            continue;
        std::error_code error;
        fs::remove_all(platform_file::pathFromUtf8(move.from), error);
        if (error)
            leftOver.push_back(move.from);
    }
    m_moves.clear();
    m_madeFolders.clear();
    m_finished = true;
    return leftOver;
}

} // namespace tavrolin::catalogue_relocation
