#pragma once

#ifndef _WIN32

#include <unistd.h>

namespace tavrolin {

// An open POSIX file descriptor, closed when it goes out of scope. A negative one (a failed
// open) holds nothing.
class UniqueDescriptor {
public:
    explicit UniqueDescriptor(int descriptor) : m_descriptor(descriptor) {}
    ~UniqueDescriptor()
    {
        if (m_descriptor >= 0)
            ::close(m_descriptor);
    }
    UniqueDescriptor(const UniqueDescriptor&) = delete;
    UniqueDescriptor& operator=(const UniqueDescriptor&) = delete;

    int get() const { return m_descriptor; }

private:
    int m_descriptor;
};

} // namespace tavrolin

#endif
