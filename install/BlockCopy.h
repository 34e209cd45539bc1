#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

namespace tavrolin::install {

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
    // cannot be opened leaves the target untouched; then the target is created or emptied in a
    // folder that must exist. Neither attributes nor time stamps are carried over.
    void copy(std::string_view sourcePath, std::string_view targetPath);

    // Whether the last copy created or emptied its target, also when it failed afterwards.
    bool targetTouched() const { return m_targetTouched; }
    // The number of reads of the last copy.
    int rounds() const { return m_rounds; }

    // Whether a copy from this path could open its source.
    static bool sourceReadable(std::string_view sourcePath);

private:
    std::unique_ptr<unsigned char[]> m_buffer;
    bool m_targetTouched = false;
    int m_rounds = 0;
};

} // namespace tavrolin::install
