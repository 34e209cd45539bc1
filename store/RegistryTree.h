#pragma once

#include "store/RegistryBackend.h"

#include <string_view>

namespace tavrolin {

// Deletes the key named by subPath below parent with everything below it: each subkey first,
// recursively, taking the subkeys from the last to the first, then the key itself. False when
// the key is missing or any delete was refused (what could be deleted is gone then).
bool deleteKeyTree(RegistryBackend& backend, RegistryBackend::KeyHandle parent,
                   std::string_view subPath);

} // namespace tavrolin
