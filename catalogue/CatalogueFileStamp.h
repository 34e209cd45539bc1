#pragma once

#include <cstdint>
#include <string>

namespace tavrolin {

// What the catalogue file held when a tree was loaded from it or last saved to it, so that a
// later save can tell whether another program has changed the file meanwhile.
struct CatalogueFileStamp {
    // The file's path; empty while the tree has never been loaded from a file.
    std::string path;
    // Whether a regular file lay there; a load that finds none expects none.
    bool present = false;
    std::uint64_t size = 0;
    // The last write time, in the file system's ticks.
    std::int64_t modified = 0;
    // A hash of the content, when it was read or written; else only size and time tell.
    bool hashed = false;
    std::uint64_t hash = 0;
};

} // namespace tavrolin
