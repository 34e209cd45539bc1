/*
 * Ties a key handle to a scope: the result of an open goes in, the bool test tells whether it
 * worked, and moving hands on the duty to close.
 */
#pragma once

#include "store/RegistryBackend.h"

#include <utility>

namespace tavrolin {

// Owns one open key of a backend and closes it when it goes; empty when nothing is open.
class RegistryKey {
public:
    RegistryKey() = default;
    // A failed open (nullopt) is stored as 0, the empty state. The backend must outlive this
    // object.
    RegistryKey(RegistryBackend& backend, std::optional<RegistryBackend::KeyHandle> handle)
        : m_backend(&backend), m_handle(handle.value_or(0))
    {
    }
    ~RegistryKey() { reset(); }
    RegistryKey(RegistryKey&& other) noexcept
        : m_backend(other.m_backend), m_handle(std::exchange(other.m_handle, 0))
    {
    }
    RegistryKey& operator=(RegistryKey&& other) noexcept
    {
        // Moving onto itself would otherwise close the key and lose it.
        if (this != &other) {
            reset();
            m_backend = other.m_backend;
            m_handle = std::exchange(other.m_handle, 0);
        }
        return *this;
    }

    explicit operator bool() const { return m_handle != 0; }
    RegistryBackend::KeyHandle handle() const { return m_handle; }

    void reset()
    {
        // Also guards the null m_backend of a default-constructed object. The handle is zeroed
        // before closeKey() runs, so a repeated reset() does nothing.
        if (m_handle != 0)
            m_backend->closeKey(std::exchange(m_handle, 0));
    }

private:
    RegistryBackend* m_backend = nullptr;
    RegistryBackend::KeyHandle m_handle = 0;
};

} // namespace tavrolin
