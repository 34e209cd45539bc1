#pragma once

#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace tavrolin::install {

class BlockCopy;
class GameFolderLock;

// Replaces a set of files all at once as far as the file system allows. Each new content is first
// written beside its target into a hidden temporary file, written through to the disk and
// compared with its source; only when every file is staged are the temporary files renamed over
// their targets, each in one step, and the folders written through. A target thus always holds
// either its old or its new bytes, also when the program is killed.
//
// Temporary files are named ".tavrolin-" followed by 16 lower-case hexadecimal digits and
// ".part"; they never match a mission file name. Those that a killed run left behind are removed
// when a later run first stages into their folder. Only a run that holds the game folder's lock
// stages, so no live run can own such a file then; files of another shape stay, whoever made
// them.
class StagedReplacement {
public:
    StagedReplacement(BlockCopy& copy, const GameFolderLock& lock) : m_copy(copy), m_lock(lock) {}
    ~StagedReplacement(); // removes the temporary files that were not renamed
    StagedReplacement(const StagedReplacement&) = delete;
    StagedReplacement& operator=(const StagedReplacement&) = delete;

    // Whether a file name is exactly of the temporary names' form.
    static bool isTemporaryName(std::string_view fileName);
    // Removes the temporary files in folder, which lies in the game folder whose lock the caller
    // holds; failures are ignored.
    static void removeLeftovers(const std::string& folder, const GameFolderLock& lock) noexcept;

    // The file that staging onto targetPath replaces: the path resolved without regard to case
    // and, where it is a symbolic link, the file the link leads to.
    static std::string replacedFileOf(std::string_view targetPath);

    // Gives the file that staging onto targetPath will replace a second name, backupPath (a hard
    // link; see tryLinkFile), so that the backup keeps its contents once the staged file takes
    // its place: as fast as a rename, and without a second copy on the disk. False, with nothing
    // made, where the system refuses; the caller copies instead. Only a file that this run
    // replaces may be backed up so: one that stays in place could later be written over in place
    // by another program, and the backup would change with it.
    static bool linkReplacedFile(std::string_view targetPath, std::string_view backupPath);

    // Copies source into a new temporary file beside target, with the permissions of the file it
    // will replace. The target's folder must exist, and an existing target must be writable. A
    // target that is a symbolic link is replaced where the link leads. Throws IoFailure.
    void stage(std::string_view sourcePath, std::string_view targetPath);

    // Compares every staged file with its source, then writes them all through to the disk
    // together, and with them the other files and the folders given (written already, but not
    // yet through). onFile hears the name of each staged file as it is compared. Throws IoFailure
    // when one does not read back as its source or a file or folder cannot be written.
    void verify(const std::function<void(const std::string& fileName)>& onFile = {},
                const std::vector<std::string>& alongWith = {},
                const std::vector<std::string>& foldersAlongWith = {});

    // Renames each staged file over its target in the order staged, then writes the folders
    // through. Throws IoFailure at the first refusal; the files renamed so far stay replaced.
    void commit();
    // The number of targets that commit has replaced so far.
    int replacedCount() const { return m_replaced; }

    // Removes every temporary file not yet renamed.
    void discard() noexcept;

private:
    struct Staged {
        std::string source;
        std::string temporary;
        std::string target;
        std::string folder;
    };

    BlockCopy& m_copy;
    const GameFolderLock& m_lock;
    std::vector<Staged> m_staged;
    std::set<std::string> m_cleanedFolders;
    int m_replaced = 0;
};

} // namespace tavrolin::install
