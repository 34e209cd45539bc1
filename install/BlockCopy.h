#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

namespace tavrolin::install {

class FileHandle;

// Copies files in rounds through one buffer of 1,000,000 bytes, allocated once and reused by
// every copy of the object: make one per install run. Paths are resolved without regard to case
// (see resolvePath). Every refused request throws IoFailure; there is no retry.
class BlockCopy {
public:
    static constexpr std::size_t BufferSize = 1'000'000;

    BlockCopy();
    ~BlockCopy();
    BlockCopy(const BlockCopy&) = delete;
    BlockCopy& operator=(const BlockCopy&) = delete;

    // Copies source byte for byte to target. The source is opened first, so that a source that
    // cannot be opened leaves the target untouched; a target that is the source itself under
    // another name (a link, another letter case) is refused before it is opened, since emptying
    // it would empty the source. Then the target is created or emptied in a folder that must
    // exist. Neither attributes nor time stamps are carried over. The target starts on its way
    // to the disk at once (a hint only; see FileHandle::startWriteBack).
    void copy(std::string_view sourcePath, std::string_view targetPath);

    // Copies the rest of source from its position into target at its position, in rounds of at
    // most BufferSize bytes; counts the rounds.
    void copyContents(FileHandle& source, FileHandle& target);

    // Whether the two files hold the same bytes; false also when either cannot be read.
    bool sameContents(std::string_view firstPath, std::string_view secondPath);

    // Whether the two paths name one and the same existing file.
    static bool sameFile(std::string_view firstPath, std::string_view secondPath);

    // Whether the last copy created or emptied its target, also when it failed afterwards.
    bool targetTouched() const { return m_targetTouched; }
    // The number of reads of the last copy.
    int rounds() const { return m_rounds; }

    // Whether a copy from this path could open its source.
    static bool sourceReadable(std::string_view sourcePath);

private:
    std::unique_ptr<unsigned char[]> m_buffer;
    std::unique_ptr<unsigned char[]> m_compareBuffer; // made at the first comparison
    bool m_targetTouched = false;
    int m_rounds = 0;
};

} // namespace tavrolin::install
