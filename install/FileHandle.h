#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tavrolin::install {

// An open file of the operating system, closed at the latest when the handle goes. Paths are
// UTF-8 and taken as given (callers resolve them first). Every refused request throws IoFailure
// with the system's error code.
class FileHandle {
public:
    // Opens an existing file for reading; a folder is refused.
    static FileHandle openForReading(const std::string& path);
    // Creates the file for writing, or empties an existing one; its folder must exist.
    static FileHandle createForWriting(const std::string& path);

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
    // Closes the file; a refused close is an IoFailure.
    void close();

private:
    FileHandle(int descriptor, std::string path) : m_descriptor(descriptor), m_path(std::move(path))
    {
    }
    [[noreturn]] void fail(const char* operation, int errorNumber) const;

    int m_descriptor = -1;
    std::string m_path;
};

} // namespace tavrolin::install
