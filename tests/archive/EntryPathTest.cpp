// The path checks of archive entries and the resolution of symbolic links inside an archive.
#include "archive/EntryPath.h"

#include <gtest/gtest.h>

#include <map>

using namespace tavrolin::archive;

namespace {

// Each name is split once by checkEntryPath, and both the verdict and the components are compared,
// so a refused name that still handed out components would fail here.
TEST(EntryPathTest, checkEntryPath_acceptsRelativeNamesAndRefusesEscapes)
{
    struct Case {
        const char* name;
        PathProblem problem;
        EntryPath components;
    };
    // Slash and backslash both separate, and empty or "." components drop out: "./Camp//Maps/./x"
    // leaves Camp, Maps, x. A ".." is refused even where it would stay inside, as in "Camp/../x".
    // A colon counts as a drive after a single leading letter, so "c:x" is refused while
    // "Camp/a:b" passes.
    const Case cases[] = {
        {"Camp/Maps/Miss200.wld", PathProblem::None, {"Camp", "Maps", "Miss200.wld"}},
        {"Camp\\Maps\\Miss200.wld", PathProblem::None, {"Camp", "Maps", "Miss200.wld"}},
        {"./Camp//Maps/./x", PathProblem::None, {"Camp", "Maps", "x"}},
        {"Camp/...", PathProblem::None, {"Camp", "..."}},
        {"Camp/a:b", PathProblem::None, {"Camp", "a:b"}},
        {"./", PathProblem::None, {}},
        {"", PathProblem::None, {}},
        {"/etc/passwd", PathProblem::Absolute, {}},
        {"\\Windows\\x", PathProblem::Absolute, {}},
        {"\\\\server\\share\\x", PathProblem::Absolute, {}},
        {"..", PathProblem::ParentComponent, {}},
        {"Camp/../x", PathProblem::ParentComponent, {}},
        {"Camp\\..\\..\\x", PathProblem::ParentComponent, {}},
        {"./../x", PathProblem::ParentComponent, {}},
        {"C:\\x", PathProblem::DriveLetter, {}},
        {"c:x", PathProblem::DriveLetter, {}},
        {"Z:", PathProblem::DriveLetter, {}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const CheckedPath checked = checkEntryPath(test.name);
        EXPECT_EQ(checked.problem, test.problem);
        EXPECT_EQ(checked.components, test.components);
    }
}

TEST(EntryPathTest, resolveSymlink_staysInsideTheBoundaryEvenThroughOtherLinks)
{
    const std::map<std::string, std::string> links{
        {"Camp/d/e/B", "../.."},   // resolves to Camp itself
        {"Camp/loop1", "loop2"},
        {"Camp/loop2", "loop1"},
        {"Camp/Karten", "Maps"},
    };
    // Answers with a link's raw target, or with nullopt for a path that is no link, such as
    // Camp/Maps. The keys are joined with "/", so they must match what joined() gives.
    const SymlinkLookup lookup = [&](const EntryPath& path) -> std::optional<std::string> {
        const auto found = links.find(joined(path));
        return found == links.end() ? std::nullopt : std::optional(found->second);
    };
    // The boundary itself still counts as inside: from Camp/a the target "." gives Camp, while
    // ".." leaves it.
    const EntryPath camp{"Camp"};
    using Kind = LinkResolution::Kind;
    struct Case {
        EntryPath link;
        const char* target;
        Kind kind;
        EntryPath resolved;
    };
    // A target starts from the folder that holds the link: for Camp/Txt/a, "../Maps/x.wld" goes up
    // from Camp/Txt to Camp and then down to Camp/Maps/x.wld. The two loop links name each other,
    // so following them has to end in Unresolvable and not run on.
    const Case cases[] = {
        {{"Camp", "Txt", "a"}, "../Maps/x.wld", Kind::Inside, {"Camp", "Maps", "x.wld"}},
        {{"Camp", "a"}, "Karten/x.wld", Kind::Inside, {"Camp", "Maps", "x.wld"}},
        {{"Camp", "a"}, ".", Kind::Inside, {"Camp"}},
        {{"Camp", "a"}, "..", Kind::Outside, {}},
        {{"Camp", "a"}, "/etc/passwd", Kind::Outside, {}},
        {{"Camp", "a"}, "C:\\Windows", Kind::Outside, {}},
        {{"Camp", "Txt", "a"}, "..\\..\\x", Kind::Outside, {}},
        // Lexically inside (Camp/d), but B stands for Camp, so B/../.. is above it.
        {{"Camp", "a"}, "d/e/B/../..", Kind::Outside, {}},
        {{"Camp", "a"}, "d/e/B/Maps", Kind::Inside, {"Camp", "Maps"}},
        {{"Camp", "a"}, "loop1", Kind::Unresolvable, {}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(joined(test.link) + " -> " + test.target);
        const LinkResolution resolution = resolveSymlink(test.link, test.target, camp, lookup);
        EXPECT_EQ(resolution.kind, test.kind);
        if (test.kind == Kind::Inside)
            EXPECT_EQ(resolution.target, test.resolved);
    }
}

TEST(EntryPathTest, spellings_takeTheFirstSpellingOfEachPlaceWithoutRegardToCase)
{
    // Adding 32 to every code from À to ß would be wrong: × would become ÷ and ß would become ÿ. Ÿ
    // folds to ÿ, which lies far from it.
    const std::pair<const char*, const char*> folds[] = {
        {"MAPS", "maps"},
        {"ÄÖÜ Éà", "äöü éà"},
        {"ŒŠŽŸ", "œšžÿ"},
        {"ß×€1", "ß×€1"}, // no upper case, a sign, three bytes
    };
    for (const auto& [name, folded] : folds)
        EXPECT_EQ(foldedName(name), folded) << name;

    // The calls build on each other: the first one fixes "Camp" and "Maps", and the later ones
    // take these over while they add new names in their own spelling.
    PathSpellings spellings;
    EXPECT_EQ(spellings.note({"Camp", "Maps", "a.wld"}), (EntryPath{"Camp", "Maps", "a.wld"}));
    EXPECT_EQ(spellings.note({"CAMP", "MAPS", "B.WLD"}), (EntryPath{"Camp", "Maps", "B.WLD"}));
    EXPECT_EQ(spellings.note({"camp", "Über"}), (EntryPath{"Camp", "Über"}));
    EXPECT_EQ(spellings.spelled({"Camp", "über", "x"}), (EntryPath{"Camp", "Über", "x"}));
    // A name at another place keeps its own spelling.
    EXPECT_EQ(spellings.note({"MAPS"}), (EntryPath{"MAPS"}));
    EXPECT_EQ(PathSpellings::key({"Camp", "ÜBER"}), PathSpellings::key({"cAMP", "über"}));
}

} // namespace
