#include "install/FileHandle.h"

#include "catalogue/Errors.h"

#include <cerrno>
#include <system_error>
#include <utility>

// The only place of the install side that calls the operating system's file functions. The C
// runtime of Windows offers the same descriptor calls with a leading underscore.
#ifdef _WIN32
#include <fcntl.h>
#include <filesystem>
#include <io.h>
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tavrolin::install {

namespace {

#ifdef _WIN32

using FileStatus = struct _stati64;

int openNative(const std::string& path, bool forWriting)
{
    const std::wstring wide =
        std::filesystem::path(std::u8string(path.begin(), path.end())).wstring();
    if (forWriting)
        return _wopen(wide.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY | _O_NOINHERIT,
                      _S_IREAD | _S_IWRITE);
    return _wopen(wide.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
}
int statNative(int descriptor, FileStatus& status)
{
    return _fstati64(descriptor, &status);
}
long long seekNative(int descriptor)
{
    return _lseeki64(descriptor, 0, SEEK_CUR);
}
long long readNative(int descriptor, void* buffer, std::size_t count)
{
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
constexpr bool interrupted(int)
{
    return false;
}

#else

using FileStatus = struct stat;

int openNative(const std::string& path, bool forWriting)
{
    int descriptor;
    do {
        descriptor = forWriting
                         ? ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666)
                         : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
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
    throw IoFailure(operation, std::error_code(errorNumber, std::generic_category()));
}

} // namespace

FileHandle FileHandle::openForReading(const std::string& path)
{
    const int descriptor = openNative(path, false);
    if (descriptor < 0)
        throwFailure("Datei " + path + " öffnen", errno);
    FileHandle file(descriptor, path);
    FileStatus status{};
    if (statNative(descriptor, status) != 0)
        file.fail("öffnen", errno);
    if (isFolder(status))
        file.fail("öffnen", EISDIR);
    return file;
}

FileHandle FileHandle::createForWriting(const std::string& path)
{
    const int descriptor = openNative(path, true);
    if (descriptor < 0)
        throwFailure("Datei " + path + " erstellen", errno);
    return FileHandle(descriptor, path);
}

FileHandle::FileHandle(FileHandle&& other) noexcept
    : m_descriptor(std::exchange(other.m_descriptor, -1)), m_path(std::move(other.m_path))
{
}

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept
{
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
        if (!interrupted(errno))
            fail("lesen", errno);
    }
}

void FileHandle::write(const void* data, std::size_t count)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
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

void FileHandle::close()
{
    const int descriptor = std::exchange(m_descriptor, -1);
    if (descriptor >= 0 && closeNative(descriptor) != 0)
        fail("schließen", errno);
}

void FileHandle::fail(const char* operation, int errorNumber) const
{
    throwFailure("Datei " + m_path + " " + operation, errorNumber);
}

} // namespace tavrolin::install
