#pragma once

#include "store/RegistryBackend.h"

namespace tavrolin {

// Copies the program's settings (SOFTWARE\Varnek\Campaign with everything below it, value
// types kept) from an earlier store into the current one, once: only while the current store
// has no such key yet and the earlier one has. A copy that fails half way is taken back, so
// that the next start tries again. Returns whether anything was copied. Throws nothing.
bool adoptEarlierSettings(RegistryBackend& earlier, RegistryBackend& current);

// On Windows, the program's settings moved from HKEY_LOCAL_MACHINE (32-bit view), where a
// standard user cannot write, to HKEY_CURRENT_USER: at the first start of a user, what the
// machine's key holds is copied to the default store. Does nothing elsewhere, and nothing when
// the machine's registry cannot be read.
void adoptMachineSettings();

} // namespace tavrolin
