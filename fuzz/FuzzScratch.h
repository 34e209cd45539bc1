#pragma once

// A folder of scratch files for fuzz targets that need real files: in /dev/shm where there is
// one, so that syncing to the disk costs nothing, and removed when the target ends.
#include <filesystem>
#include <string>
#include <unistd.h>

namespace tavrolin::fuzz {

inline const std::filesystem::path& scratchFolder()
{
    struct Folder {
        std::filesystem::path path;
        Folder()
        {
            std::error_code error;
            const std::filesystem::path shared = "/dev/shm";
            const auto base = std::filesystem::is_directory(shared, error)
                                  ? shared
                                  : std::filesystem::temp_directory_path();
            path = base / ("tavrolin-fuzz-" + std::to_string(getpid()));
            std::filesystem::create_directories(path);
        }
        ~Folder()
        {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    };
    static Folder folder;
    return folder.path;
}

} // namespace tavrolin::fuzz
