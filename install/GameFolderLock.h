#pragma once

#include <memory>
#include <string>

namespace tavrolin::install {

// An install's claim on a game folder, held for the whole run, so that two installs into one
// game never mix their files and one run's clean-up never removes the files another run staged.
// It is a lock of the operating system (flock on Linux, LockFileEx on Windows) on the file
// ".tavrolin-install.lock" in the game folder: it ends with the process, however that ends, so a
// killed run leaves no stale claim. The file goes again when the lock is released, unless
// another process has it open at that moment.
class GameFolderLock {
public:
    static constexpr const char* FileName = ".tavrolin-install.lock";

    // Takes the lock of the game folder without waiting. Returns nullptr when another run holds
    // it (in this process or another). Throws IoFailure when the lock file cannot be made or
    // opened, for example when the game folder does not exist.
    static std::unique_ptr<GameFolderLock> tryAcquire(const std::string& gameDirectory);

    ~GameFolderLock(); // releases the lock
    GameFolderLock(const GameFolderLock&) = delete;
    GameFolderLock& operator=(const GameFolderLock&) = delete;

    // The lock file, an absolute path.
    const std::string& path() const { return m_path; }

private:
    struct Handle;
    GameFolderLock(std::string path, std::unique_ptr<Handle> handle);

    std::string m_path;
    std::unique_ptr<Handle> m_handle;
};

} // namespace tavrolin::install
