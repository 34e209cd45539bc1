/*
 * Wraps the system's file descriptors in an owning handle and adds the operations that work on
 * paths: identity, replacing, linking and writing through to the disk. Small native functions with
 * the same names on both platforms hide the differences, so that most methods of the handle are
 * written once. A failed call turns its error number into an IoFailure that names the file and the
 * operation. To make new contents last, a caller writes, syncs and closes the file, renames it
 * into place and then syncs the folder.
 */
#include "install/FileHandle.h"

#include "base/Errors.h"
#include "base/PlatformFile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <exception>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

// The only place of the install side that calls the operating system's file functions. The C
// runtime of Windows offers the same descriptor calls with a leading underscore.
#ifdef _WIN32
#include <fcntl.h>
#include <filesystem>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tavrolin::install {

namespace {

#ifdef _WIN32

using FileStatus = struct _stati64;

enum class OpenMode { Read, CreateOrEmpty, CreateNew, WriteExisting };

std::wstring widePath(const std::string& path)
{
    return platform_file::systemPathFromUtf8(path);
}

int openNative(const std::string& path, OpenMode mode)
{
    const std::wstring wide = widePath(path);
    switch (mode) {
    case OpenMode::CreateOrEmpty:
        // Binary mode keeps the runtime from turning line feeds into carriage return and line
        // feed; without inheritance a child process does not keep the file open.
        return _wopen(wide.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY | _O_NOINHERIT,
                      _S_IREAD | _S_IWRITE);
    case OpenMode::CreateNew:
        return _wopen(wide.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                      _S_IREAD | _S_IWRITE);
    case OpenMode::WriteExisting:
        return _wopen(wide.c_str(), _O_WRONLY | _O_BINARY | _O_NOINHERIT);
    case OpenMode::Read:
        break;
    }
    return _wopen(wide.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
}
std::optional<FileIdentity> identityOfHandle(HANDLE handle)
{
    BY_HANDLE_FILE_INFORMATION information{};
    if (!GetFileInformationByHandle(handle, &information))
        return std::nullopt;
    // The two halves make one 64-bit index: high 1 and low 5 give 4294967301.
    return FileIdentity{information.dwVolumeSerialNumber,
                        (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) |
                            information.nFileIndexLow};
}
// Must be asked right after the failed call, before another system call overwrites the thread's
// last error.
std::error_code lastSystemError()
{
    return std::error_code(static_cast<int>(GetLastError()), std::system_category());
}
int statNative(int descriptor, FileStatus& status)
{
    return _fstati64(descriptor, &status);
}
long long seekNative(int descriptor)
{
    // Moving by 0 from the current place changes nothing and returns the position.
    return _lseeki64(descriptor, 0, SEEK_CUR);
}
long long readNative(int descriptor, void* buffer, std::size_t count)
{
    // The runtime takes a 32-bit count; the 1,000,000-byte rounds of BlockCopy fit easily.
    return _read(descriptor, buffer, static_cast<unsigned>(count));
}
long long writeNative(int descriptor, const void* data, std::size_t count)
{
    return _write(descriptor, data, static_cast<unsigned>(count));
}
int closeNative(int descriptor)
{
    return _close(descriptor);
}
bool isFolder(const FileStatus& status)
{
    return (status.st_mode & _S_IFDIR) != 0;
}
// Keeps the retry loops of read and write common to both platforms; here they give up at the first
// error.
constexpr bool interrupted(int)
{
    return false;
}

#else

using FileStatus = struct stat;

enum class OpenMode { Read, CreateOrEmpty, CreateNew, WriteExisting };

int openNative(const std::string& path, OpenMode mode)
{
    // Reading is the default that the other modes replace. O_CLOEXEC closes the descriptor in
    // programs that this process starts.
    int flags = O_RDONLY | O_CLOEXEC;
    switch (mode) {
    case OpenMode::CreateOrEmpty:
        flags = O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC;
        break;
    case OpenMode::CreateNew:
        flags = O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC;
        break;
    case OpenMode::WriteExisting:
        flags = O_WRONLY | O_CLOEXEC;
        break;
    case OpenMode::Read:
        break;
    }
    int descriptor;
    do {
        // The permissions count only when the file is created, and the process's umask is taken
        // off them: with umask 022, 0666 becomes 0644.
        descriptor = ::open(path.c_str(), flags, 0666);
    } while (descriptor < 0 && errno == EINTR);
    return descriptor;
}
int statNative(int descriptor, FileStatus& status)
{
    return ::fstat(descriptor, &status);
}
long long seekNative(int descriptor)
{
    return ::lseek(descriptor, 0, SEEK_CUR);
}
long long readNative(int descriptor, void* buffer, std::size_t count)
{
    return ::read(descriptor, buffer, count);
}
long long writeNative(int descriptor, const void* data, std::size_t count)
{
    return ::write(descriptor, data, count);
}
int closeNative(int descriptor)
{
    // Not repeated on EINTR: Linux has released the descriptor by then, and a second close could
    // hit one that another thread has just been given.
    return ::close(descriptor);
}
bool isFolder(const FileStatus& status)
{
    return S_ISDIR(status.st_mode);
}
bool interrupted(int errorNumber)
{
    return errorNumber == EINTR;
}

#endif

[[noreturn]] void throwFailure(const std::string& operation, int errorNumber)
{
    // These are errno values, hence the generic category; Windows error codes go through
    // lastSystemError and the system category instead.
    throw IoFailure(operation, std::error_code(errorNumber, std::generic_category()));
}

// Runs work for each index below count on up to MaxThreads threads side by side, this one among
// them, and rethrows the first failure once all have ended. Without further threads (none
// needed, or none to be had) the work runs here, one index after the other.
void forEachSideBySide(std::size_t count, const std::function<void(std::size_t)>& work)
{
    constexpr std::size_t MaxThreads = 16;
    std::atomic<std::size_t> next{0};
    std::mutex failureGuard;
    std::exception_ptr failure;
    const auto worker = [&] {
        // The shared counter hands out each index once. With count 3 and three threads, 0, 1 and 2
        // are worked on, and each thread leaves when it draws 3 or more.
        for (std::size_t index; (index = next++) < count;) {
            // An exception that left a helper thread would end the program, so it is kept for the
            // caller, and the thread goes on with the next index.
            try {
                work(index);
            } catch (...) {
                const std::lock_guard<std::mutex> lock(failureGuard);
                if (!failure)
                    failure = std::current_exception();
            }
        }
    };
    std::vector<std::thread> helpers;
    try {
        // The 1 stands for the calling thread: 5 items start 4 helpers, 40 items start 15, and 0
        // or 1 item starts none.
        while (helpers.size() + 1 < std::min(count, MaxThreads))
            helpers.emplace_back(worker);
    } catch (const std::system_error&) {
        // Fewer threads do the same work.
    }
    worker();
    // The helpers use this function's local variables by reference, so all must have ended before
    // it returns or throws. After the joins, failure can be read without the lock.
    for (std::thread& helper : helpers)
        helper.join();
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace

FileHandle FileHandle::openForReading(const std::string& path)
{
    const int descriptor = openNative(path, OpenMode::Read);
    if (descriptor < 0)
        throwFailure("Datei " + path + " öffnen", errno);
    // The handle owns the descriptor from here on, so the failures below close it as they throw.
    FileHandle file(descriptor, path);
    FileStatus status{};
    if (statNative(descriptor, status) != 0)
        file.fail("öffnen", errno);
    // POSIX lets a folder be opened for reading and refuses only the later read; testing here
    // reports it at the opening.
    if (isFolder(status))
        file.fail("öffnen", EISDIR);
    return file;
}

FileHandle FileHandle::createForWriting(const std::string& path)
{
    // An existing file loses its contents in this call, before the first write.
    const int descriptor = openNative(path, OpenMode::CreateOrEmpty);
    if (descriptor < 0)
        throwFailure("Datei " + path + " erstellen", errno);
    return FileHandle(descriptor, path);
}

FileHandle FileHandle::createNew(const std::string& path)
{
    // The test for an existing entry and the creation are one step in the system, so of two
    // processes that try the same name only one succeeds.
    const int descriptor = openNative(path, OpenMode::CreateNew);
    if (descriptor < 0)
        throwFailure("Datei " + path + " neu anlegen", errno);
    return FileHandle(descriptor, path);
}

FileHandle FileHandle::openExistingForWriting(const std::string& path)
{
    const int descriptor = openNative(path, OpenMode::WriteExisting);
    if (descriptor < 0)
        throwFailure("Datei " + path + " zum Schreiben öffnen", errno);
    return FileHandle(descriptor, path);
}

// The other handle is left with -1, so its destructor closes nothing. The mark of a refused kernel
// copy is not taken along, which costs at most one more refused call.
FileHandle::FileHandle(FileHandle&& other) noexcept
    : m_descriptor(std::exchange(other.m_descriptor, -1)), m_path(std::move(other.m_path))
{
}

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept
{
    // Without this test a self-assignment would close the very descriptor it is meant to keep.
    if (this != &other) {
        if (m_descriptor >= 0)
            closeNative(m_descriptor);
        m_descriptor = std::exchange(other.m_descriptor, -1);
        m_path = std::move(other.m_path);
    }
    return *this;
}

FileHandle::~FileHandle()
{
    if (m_descriptor >= 0)
        closeNative(m_descriptor);
}

std::uint64_t FileHandle::size() const
{
    // Asked of the system at each call, so a file that grows or shrinks shows its present size.
    FileStatus status{};
    if (statNative(m_descriptor, status) != 0)
        fail("Größe lesen", errno);
    return static_cast<std::uint64_t>(status.st_size);
}

std::uint64_t FileHandle::position() const
{
    const long long position = seekNative(m_descriptor);
    if (position < 0)
        fail("Position lesen", errno);
    return static_cast<std::uint64_t>(position);
}

std::size_t FileHandle::read(void* buffer, std::size_t count)
{
    for (;;) {
        const long long received = readNative(m_descriptor, buffer, count);
        if (received >= 0)
            return static_cast<std::size_t>(received);
        // A signal that arrives before any data is no failure; the same read is tried again.
        if (!interrupted(errno))
            fail("lesen", errno);
    }
}

void FileHandle::write(const void* data, std::size_t count)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    // The system may take only a part: of 1,000,000 bytes with 600,000 written, the next turn
    // offers the remaining 400,000. When a later turn fails, the earlier parts stay in the file.
    while (count > 0) {
        const long long written = writeNative(m_descriptor, bytes, count);
        if (written < 0) {
            if (interrupted(errno))
                continue;
            fail("schreiben", errno);
        }
        // Nothing written without an error code: the disk is full.
        if (written == 0)
            fail("schreiben", ENOSPC);
        bytes += written;
        count -= static_cast<std::size_t>(written);
    }
}

std::size_t FileHandle::copyRoundFrom(FileHandle& source, void* buffer, std::size_t count)
{
#ifdef __linux__
    // The kernel copies without a detour through the buffer. Where it refuses (another file
    // system, an old kernel, a file system without support), the copy goes on through the buffer.
    while (!m_kernelCopyRefused) {
        // The null offsets make the kernel use and advance both descriptors' own positions, so a
        // later read and write through the buffer goes on exactly where the kernel stopped.
        const ssize_t copied =
            ::copy_file_range(source.m_descriptor, nullptr, m_descriptor, nullptr, count, 0);
        if (copied > 0)
            return static_cast<std::size_t>(copied);
        if (copied == 0)
            break; // the end, or a file system that copies nothing: a read tells which
        if (errno == EINTR)
            continue;
        if (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP) {
            // Remembered for this target, so that the following rounds go straight to the buffer.
            m_kernelCopyRefused = true;
            break;
        }
        fail("kopieren", errno);
    }
#endif
    // Rounds may come out shorter than count, so the caller has to go on until 0 is returned or
    // the expected size is reached.
    const std::size_t received = source.read(buffer, count);
    if (received > 0)
        write(buffer, received);
    return received;
}

void FileHandle::sync()
{
#ifdef _WIN32
    if (_commit(m_descriptor) != 0)
        fail("auf die Platte schreiben", errno);
#else
    // An interrupted sync has promised nothing about the data, so it is asked for again.
    int result;
    do {
        result = ::fsync(m_descriptor);
    } while (result != 0 && errno == EINTR);
    if (result != 0)
        fail("auf die Platte schreiben", errno);
#endif
}

void FileHandle::startWriteBack() noexcept
{
#ifdef __linux__
    ::sync_file_range(m_descriptor, 0, 0, SYNC_FILE_RANGE_WRITE);
#endif
}

void FileHandle::setMode(unsigned mode)
{
#ifdef _WIN32
    // The C runtime changes attributes by name only; new files are writable already.
    (void)mode;
#else
    // The mask cuts off the file type, so 0100644 from a status call becomes 0644. Unlike the mode
    // given at creation, this one is not reduced by the umask.
    if (::fchmod(m_descriptor, static_cast<mode_t>(mode & 07777)) != 0)
        fail("Rechte setzen", errno);
#endif
}

unsigned FileHandle::mode() const
{
    FileStatus status{};
    if (statNative(m_descriptor, status) != 0)
        fail("Rechte lesen", errno);
    // Cut with the same mask as in setMode, so the result can be passed there as it is.
    return static_cast<unsigned>(status.st_mode) & 07777;
}

FileIdentity FileHandle::identity() const
{
#ifdef _WIN32
    // The system handle still belongs to the descriptor and must not be closed here.
    const auto identity =
        identityOfHandle(reinterpret_cast<HANDLE>(_get_osfhandle(m_descriptor)));
    // The error is a Windows code and not an errno value, so fail would put it in the wrong
    // category.
    if (!identity)
        throw IoFailure("Datei " + m_path + " erkennen", lastSystemError());
    return *identity;
#else
    // Taken from the open descriptor and not from the path, so it stays true when the path is
    // renamed or replaced meanwhile.
    FileStatus status{};
    if (statNative(m_descriptor, status) != 0)
        fail("erkennen", errno);
    return FileIdentity{static_cast<std::uint64_t>(status.st_dev),
                        static_cast<std::uint64_t>(status.st_ino)};
#endif
}

void FileHandle::close()
{
    // The descriptor is given up before the result is known, so neither a second call nor the
    // destructor closes the number again after a failure. Closing twice does nothing.
    const int descriptor = std::exchange(m_descriptor, -1);
    if (descriptor >= 0 && closeNative(descriptor) != 0)
        fail("schließen", errno);
}

void FileHandle::fail(const char* operation, int errorNumber) const
{
    throwFailure("Datei " + m_path + " " + operation, errorNumber);
}

#ifdef _WIN32

// The backup flag lets folders be opened as well, and the full sharing keeps this short look from
// blocking other programs.
std::optional<FileIdentity> identityOf(const std::string& path)
{
    // No access rights are asked for: the handle only serves to read the file's identity.
    const HANDLE handle = CreateFileW(widePath(path).c_str(), 0,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return std::nullopt;
    const auto identity = identityOfHandle(handle);
    CloseHandle(handle);
    return identity;
}

void replaceFile(const std::string& from, const std::string& to)
{
    // A game file that another program reads at this moment, as the marker's scan of the game
    // folder does, is replaced once it is let go.
    const std::wstring source = widePath(from);
    // Both paths are converted once, outside the step that may run several times.
    const std::wstring target = widePath(to);
    if (!platform_file::retryWhileFileHeld(
            [&] {
                // Copying is not allowed in the flags, so a target on another volume is refused
                // instead of being filled bit by bit.
                return MoveFileExW(source.c_str(), target.c_str(),
                                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
            },
            true))
        throw IoFailure("Datei " + to + " ersetzen", lastSystemError());
}

void removeFileQuietly(const std::string& path) noexcept
{
    DeleteFileW(widePath(path).c_str());
}

bool tryLinkFile(const std::string& existingPath, const std::string& newPath) noexcept
{
    try {
        // Windows takes the new name first, the reverse of this function's order.
        return CreateHardLinkW(widePath(newPath).c_str(), widePath(existingPath).c_str(),
                               nullptr) != 0;
    } catch (...) {
        return false; // a path that does not convert
    }
}

void syncFolder(const std::string&) {}

#else

std::optional<FileIdentity> identityOf(const std::string& path)
{
    // Follows symbolic links, so a link gives the identity of its target and a dangling link gives
    // none.
    FileStatus status{};
    if (::stat(path.c_str(), &status) != 0)
        return std::nullopt;
    return FileIdentity{static_cast<std::uint64_t>(status.st_dev),
                        static_cast<std::uint64_t>(status.st_ino)};
}

void replaceFile(const std::string& from, const std::string& to)
{
    // Readers of the target see either the old file or the new one, never a mixture. The new name
    // is certain to outlast a power cut only after syncFolder on its folder.
    if (::rename(from.c_str(), to.c_str()) != 0)
        throwFailure("Datei " + to + " ersetzen", errno);
}

void removeFileQuietly(const std::string& path) noexcept
{
    ::unlink(path.c_str());
}

bool tryLinkFile(const std::string& existingPath, const std::string& newPath) noexcept
{
    // Should a symbolic link come all the same, the link goes to the file it leads to.
    return ::linkat(AT_FDCWD, existingPath.c_str(), AT_FDCWD, newPath.c_str(),
                    AT_SYMLINK_FOLLOW) == 0;
}

void syncFolder(const std::string& path)
{
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        throwFailure("Ordner " + path + " öffnen", errno);
    int result;
    do {
        result = ::fsync(descriptor);
    } while (result != 0 && errno == EINTR);
    // Saved at once because the close below may change errno.
    const int error = errno;
    ::close(descriptor);
    // Some file systems keep no folder data to write; that is no failure.
    if (result != 0 && error != EINVAL && error != EROFS)
        throwFailure("Ordner " + path + " auf die Platte schreiben", error);
}

#endif

void syncFiles(const std::vector<std::string>& paths)
{
    syncFilesAndFolders(paths, {});
}

void syncFolders(const std::vector<std::string>& paths)
{
    syncFilesAndFolders({}, paths);
}

// The requests run in no fixed order, so nothing may rely on a file reaching the disk before a
// folder's entries do.
void syncFilesAndFolders(const std::vector<std::string>& files,
                         const std::vector<std::string>& folders)
{
    // One range of indices covers both lists, files first: with 3 files and 2 folders, index 4 is
    // the second folder.
    forEachSideBySide(files.size() + folders.size(), [&](std::size_t index) {
        if (index >= files.size()) {
            syncFolder(folders[index - files.size()]);
            return;
        }
        // Opened for writing although nothing is written, because Windows flushes only through a
        // handle with write access. The contents stay as they are.
        FileHandle file = FileHandle::openExistingForWriting(files[index]);
        file.sync();
        file.close();
    });
}

} // namespace tavrolin::install
