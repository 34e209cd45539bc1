#pragma once

#include <memory>
#include <string>

namespace tavrolin {

// An exclusive lock of the operating system on a lock file (flock on Linux, LockFileEx on
// Windows), held by one process at a time. It ends with the process, however that ends, so a
// killed holder leaves no stale lock. The file goes again when the lock is released, unless
// another process has it open at that moment.
class FileLock {
public:
    // Takes the lock without waiting; nullptr while another holder (in this process or another)
    // has it. Throws IoFailure when the lock file cannot be made or opened.
    static std::unique_ptr<FileLock> tryAcquire(const std::string& path);
    // Takes the lock, waiting up to timeoutMilliseconds for another holder to let go; nullptr
    // when it did not. Throws as tryAcquire.
    static std::unique_ptr<FileLock> acquire(const std::string& path, int timeoutMilliseconds);

    ~FileLock(); // releases the lock
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // The lock file, an absolute path.
    const std::string& path() const { return m_path; }

private:
    struct Handle;
    FileLock(std::string path, std::unique_ptr<Handle> handle);

    std::string m_path;
    std::unique_ptr<Handle> m_handle;
};

} // namespace tavrolin
