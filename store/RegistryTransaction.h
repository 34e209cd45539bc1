#pragma once

#include "store/RegistryBackend.h"

namespace tavrolin {

// One all-or-nothing change of a backend: begun on construction, undone on destruction unless
// commit() succeeded.
class RegistryTransaction {
public:
    explicit RegistryTransaction(RegistryBackend& backend)
        : m_backend(backend), m_open(backend.beginTransaction())
    {
    }
    ~RegistryTransaction()
    {
        if (m_open)
            m_backend.rollbackTransaction();
    }
    RegistryTransaction(const RegistryTransaction&) = delete;
    RegistryTransaction& operator=(const RegistryTransaction&) = delete;

    // False when the store refused to begin; nothing done under it can last.
    bool isOpen() const { return m_open; }
    // Makes the change last; false when it did not.
    bool commit()
    {
        if (!m_open)
            return false;
        m_open = false;
        return m_backend.commitTransaction();
    }

private:
    RegistryBackend& m_backend;
    bool m_open;
};

} // namespace tavrolin
