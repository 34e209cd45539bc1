#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tavrolin::install {

// What makes a file the same file under any name: device and inode, or on Windows the volume
// serial number and the file index. Hard links, symbolic links and other letter cases of one
// file all have the same identity.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t index = 0;
    bool operator==(const FileIdentity&) const = default;
};

// An open file of the operating system, closed at the latest when the handle goes. Paths are
// UTF-8 and taken as given (callers resolve them first). Every refused request throws IoFailure
// with the system's error code.
class FileHandle {
public:
    // Opens an existing file for reading; a folder is refused.
    static FileHandle openForReading(const std::string& path);
    // Creates the file for writing, or empties an existing one; its folder must exist.
    static FileHandle createForWriting(const std::string& path);
    // Creates a new file for writing; an existing entry of that name is refused.
    static FileHandle createNew(const std::string& path);
    // Opens an existing file for writing without changing it: shows whether it may be replaced.
    static FileHandle openExistingForWriting(const std::string& path);

    FileHandle(FileHandle&& other) noexcept;
    FileHandle& operator=(FileHandle&& other) noexcept;
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    ~FileHandle(); // closes without reporting a failure

    std::uint64_t size() const;
    std::uint64_t position() const;
    // Reads up to count bytes; fewer is no failure, and 0 means the end.
    std::size_t read(void* buffer, std::size_t count);
    // Writes all count bytes, or throws IoFailure (a full disk included).
    void write(const void* data, std::size_t count);
    // Copies one round of up to count bytes from source's position to this file's position,
    // in the kernel where it can, else through buffer. Returns the bytes copied; 0 means the end.
    std::size_t copyRoundFrom(FileHandle& source, void* buffer, std::size_t count);
    // Writes the file's data through to the disk.
    void sync();
    // Starts writing the file's data to the disk without waiting, so that a later sync of many
    // files finds the work done and the disk can take them together. A hint only: never fails.
    void startWriteBack() noexcept;
    // Gives the file the permission bits of mode (only the owner's write bit on Windows).
    void setMode(unsigned mode);
    // The permission bits of the file.
    unsigned mode() const;
    FileIdentity identity() const;
    // Closes the file; a refused close is an IoFailure.
    void close();

private:
    FileHandle(int descriptor, std::string path) : m_descriptor(descriptor), m_path(std::move(path))
    {
    }
    [[noreturn]] void fail(const char* operation, int errorNumber) const;

    int m_descriptor = -1;
    std::string m_path;
    bool m_kernelCopyRefused = false;
};

// The identity of the file that path names, following links; none when there is no such file or
// it cannot be examined.
std::optional<FileIdentity> identityOf(const std::string& path);

// Renames from over to, replacing an existing file in one step, written through to the disk where
// the system offers it. Both must lie in the same folder or at least on the same volume.
void replaceFile(const std::string& from, const std::string& to);

// Removes a file; a failure is ignored.
void removeFileQuietly(const std::string& path) noexcept;

// Gives the file at existingPath a second name, newPath, in one step (a hard link): both names
// then stand for the same contents until one of them is renamed over or removed. existingPath
// names the file itself; callers follow a symbolic link first. False, with nothing made, when the
// system refuses for whatever reason: newPath on another file system, a file system without hard
// links (FAT, exFAT), a name that exists already, too many links to one file.
bool tryLinkFile(const std::string& existingPath, const std::string& newPath) noexcept;

// Writes a folder's entries through to the disk, so that renames in it survive a power cut. A
// no-op on Windows, where replaceFile writes through.
void syncFolder(const std::string& path);

// Writes each file's data through to the disk, like FileHandle::sync, and the folders' entries,
// like syncFolder. The requests go out side by side from a few threads, so that the file system
// can serve them together (ext4 then commits its journal and flushes the disk once for many
// files instead of once per file). Throws the IoFailure of the first request refused; the others
// still run to their end.
void syncFiles(const std::vector<std::string>& paths);
void syncFolders(const std::vector<std::string>& paths);
// Both at once, side by side, so that the files and the folders reach the disk together.
void syncFilesAndFolders(const std::vector<std::string>& files,
                         const std::vector<std::string>& folders);

} // namespace tavrolin::install
