#pragma once

#include <string>

namespace tavrolin {

// The user's home folder: $HOME on Linux (the password database's entry where it is unset),
// %USERPROFILE% on Windows. Empty when none is known.
std::string homeFolder();

// A folder as stored or typed, with "~" alone or at its start ("~/Kampagnen", on Windows also
// "~\Kampagnen") standing for the home folder, as in a shell. Other texts come back unchanged,
// and so does "~" where no home folder is known.
std::string expandHome(const std::string& folder);

} // namespace tavrolin
