#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrolin::platform_file {

// The file-system path named by a UTF-8 text.
std::filesystem::path pathFromUtf8(std::string_view utf8Path);

#ifdef _WIN32
// The form of a path that Windows' wide file functions take at any length. Windows refuses a
// path of MAX_PATH (260) characters or more, and a new folder from 248 on, unless it is written
// in the extended form "\\?\C:\..." ("\\?\UNC\server\share\..." on a network), which
// the system takes without parsing it. There separators must be backslashes and "." and ".."
// are not resolved, so this form has them resolved and doubled separators gone. Shorter and
// relative paths, and paths already in that form, come back as they are.
std::wstring systemPath(const std::filesystem::path& path);
// The same for a UTF-8 path.
std::wstring systemPathFromUtf8(std::string_view utf8Path);

// Another program that holds a file open for a moment (a second Tavrolin, a virus scanner, a
// backup or search indexer, this program's own scans in the background) makes Windows refuse
// the file for that moment: a sharing or lock violation, or a denied access where a file open
// elsewhere is to be replaced. Runs attempt again while it fails so, for up to two seconds;
// returns its last result. Any other failure returns at once. The caller's attempt must leave
// the system's last error as its failing call set it.
bool retryWhileFileHeld(const std::function<bool()>& attempt, bool replacing);
#endif

// Reads the whole of a regular file into blocks of at most ReadBlockBytes each, so that a reader
// can give each block back as soon as it is done with it. The file is opened for reading only
// and, where the system allows it, no other program may change it while it is read. False when it
// cannot be opened or read, when it is no regular file (a folder, a device, a pipe: nothing that
// could block or never end), and when it holds more than maxBytes; blocks are then unspecified.
// Throws std::bad_alloc when there is no memory for the content. On Windows, a brief hold by
// another program is waited out.
constexpr size_t ReadBlockBytes = 1 << 20;
bool readWholeFile(const std::filesystem::path& path, std::vector<std::string>& blocks,
                   std::uint64_t maxBytes);

// A file that replaces its target whole or not at all: the bytes go to a new file in the same
// folder, which commit() flushes to the disk and renames over the target. A target reached
// through a symbolic link is replaced where the link points; an existing target keeps its
// permissions, and a read-only one is refused. Dropped without a successful commit(), the new
// file is removed and the target stays as it was.
class ReplacingFile {
public:
    explicit ReplacingFile(const std::filesystem::path& target);
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    // False when the new file could not be made; then write() and commit() fail too.
    bool isOpen() const;
    // Appends bytes; false on a short or failed write, which commit() then refuses.
    bool write(std::string_view bytes);
    // Flushes, closes and renames over the target. False on any failure, which leaves the target
    // as it was and no new file behind.
    bool commit();

private:
    void discard();

    std::filesystem::path m_target;
    std::filesystem::path m_temporary;
#ifdef _WIN32
    void* m_handle;
#else
    int m_descriptor = -1;
    bool m_keepMode = false;
    unsigned m_mode = 0;
#endif
    bool m_failed = false;
};

// Replaces the file by content through a ReplacingFile, never leaving it half written. False on
// any failure (folder or file not writable, disk full, short write, rename refused); the target
// is then as it was and no temporary file remains.
bool replaceFile(const std::filesystem::path& path, std::string_view content);

} // namespace tavrolin::platform_file
