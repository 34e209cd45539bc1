/*
 * Copies files and compares them, with FileHandle doing the system calls and resolvePath finding
 * the names on disk. A copy opens the source, rules out that the target is the same file, empties
 * the target and then moves rounds across until the source's size is reached. Copies and
 * comparisons share the object's buffers, so one object serves one request at a time.
 */
#include "install/BlockCopy.h"

#include "base/Errors.h"
#include "install/FileHandle.h"
#include "install/FileSystem.h"

#include <cstring>
#include <system_error>

namespace tavrolin::install {

BlockCopy::BlockCopy() : m_buffer(std::make_unique<unsigned char[]>(BufferSize)) {}

BlockCopy::~BlockCopy() = default;

void BlockCopy::copy(std::string_view sourcePath, std::string_view targetPath)
{
    // Reset before anything can throw, so that after a failed open both values describe this copy
    // and not the one before.
    m_targetTouched = false;
    m_rounds = 0;
    FileHandle source = FileHandle::openForReading(resolvePath(sourcePath));
    const std::string target = resolvePath(targetPath);
    // A target that does not exist yet has no identity and passes this test.
    if (const auto targetIdentity = identityOf(target); targetIdentity &&
                                                        *targetIdentity == source.identity())
        throw IoFailure("Datei " + target + " ist die Quelle selbst",
                        std::make_error_code(std::errc::invalid_argument));
    FileHandle targetFile = FileHandle::createForWriting(target);
    m_targetTouched = true;
    copyContents(source, targetFile);
    source.close();
    // The disk can take the file while the next one is copied.
    targetFile.startWriteBack();
    // Closed by hand because the destructor would swallow a failed close, and with it a late write
    // error.
    targetFile.close();
}

void BlockCopy::copyContents(FileHandle& source, FileHandle& target)
{
    // The end test comes before every round, so an empty source is never read.
    while (source.position() < source.size()) {
        const std::size_t copied = target.copyRoundFrom(source, m_buffer.get(), BufferSize);
        // The empty last round of a source that shrank is counted too.
        ++m_rounds;
        if (copied == 0)
            break; // the source shrank while it was copied
    }
}

bool BlockCopy::sameContents(std::string_view firstPath, std::string_view secondPath)
{
    if (!m_compareBuffer)
        m_compareBuffer = std::make_unique<unsigned char[]>(BufferSize);
    try {
        FileHandle first = FileHandle::openForReading(resolvePath(firstPath));
        FileHandle second = FileHandle::openForReading(resolvePath(secondPath));
        if (first.size() != second.size())
            return false;
        for (;;) {
            const std::size_t count = first.read(m_buffer.get(), BufferSize);
            // The second file may deliver a round in several reads.
            std::size_t received = 0;
            // Both buffers must hold the same stretch before they are compared: if the first file
            // gives 1,000,000 bytes and the second 600,000, the inner loop fetches the other
            // 400,000.
            while (received < count) {
                const std::size_t more =
                    second.read(m_compareBuffer.get() + received, count - received);
                if (more == 0)
                    return false;
                received += more;
            }
            // The first file is at its end; the one-byte read finds a second file that has grown
            // since the sizes were compared.
            if (count == 0)
                return second.read(m_compareBuffer.get(), 1) == 0;
            if (std::memcmp(m_buffer.get(), m_compareBuffer.get(), count) != 0)
                return false;
        }
    } catch (const IoFailure&) {
        return false;
    }
}

bool BlockCopy::sameFile(std::string_view firstPath, std::string_view secondPath)
{
    const auto first = identityOf(resolvePath(firstPath));
    // Without the test of first, two missing files would count as the same, since two empty
    // optionals are equal.
    return first && first == identityOf(resolvePath(secondPath));
}

bool BlockCopy::sourceReadable(std::string_view sourcePath)
{
    try {
        FileHandle::openForReading(resolvePath(sourcePath)).close();
        return true;
    } catch (const IoFailure&) {
        return false;
    }
}

} // namespace tavrolin::install
