#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace tavrolin::platform_file {

// The file-system path named by a UTF-8 text.
std::filesystem::path pathFromUtf8(std::string_view utf8Path);

// Reads the whole file into content. The file is opened for reading only and, where the system
// allows it, shared with no other program while it is read. False when it cannot be opened or
// read; content is then unspecified.
bool readWholeFile(const std::filesystem::path& path, std::string& content);

// Replaces the file by content without ever leaving it half written: the bytes go to a new file
// in the same folder, which is flushed to the disk and then renamed over the target. A target
// reached through a symbolic link is replaced where the link points. False on any failure
// (folder or file not writable, disk full, short write, rename refused); the target is then as
// it was and no temporary file remains.
bool replaceFile(const std::filesystem::path& path, std::string_view content);

} // namespace tavrolin::platform_file
