#include "install/BlockCopy.h"

#include "catalogue/Errors.h"
#include "install/FileHandle.h"
#include "install/FileSystem.h"

namespace tavrolin::install {

BlockCopy::BlockCopy() : m_buffer(std::make_unique<unsigned char[]>(BufferSize)) {}

BlockCopy::~BlockCopy() = default;

void BlockCopy::copy(std::string_view sourcePath, std::string_view targetPath)
{
    m_targetTouched = false;
    m_rounds = 0;
    FileHandle source = FileHandle::openForReading(resolvePath(sourcePath));
    FileHandle target = FileHandle::createForWriting(resolvePath(targetPath));
    m_targetTouched = true;

    // The end test comes before every read, so an empty source is never read.
    while (source.position() < source.size()) {
        const std::size_t received = source.read(m_buffer.get(), BufferSize);
        ++m_rounds;
        if (received == 0)
            break; // the source shrank while it was copied
        target.write(m_buffer.get(), received);
    }
    source.close();
    target.close();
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
