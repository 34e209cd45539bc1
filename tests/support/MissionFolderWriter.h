#pragma once

#include "fingerprint/Fingerprint.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

namespace tavrolin::testing {

// Game and campaign folders with the 31 mission files; each file's bytes name the tag and the
// file, so that equal tags give equal files. Files are dated an hour back, as files that a
// scan's cache may vouch for.
struct MissionFolderWriter {
    static std::string content(const std::string& tag, int position)
    {
        return tag + ":" + fingerprint::memberAt(position).fileName() + "\n";
    }

    static void writeFile(const std::filesystem::path& file, const std::string& bytes)
    {
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
        // Must come after the write: the temporary stream has closed by the end of its statement,
        // and a later write would set the time back to now.
        backdate(file);
    }

    static void backdate(const std::filesystem::path& file)
    {
        std::filesystem::last_write_time(
            file, std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
    }

    static std::filesystem::path campaignFile(const std::string& folder, int position)
    {
        const std::string relative = fingerprint::memberAt(position).campaignRelativePath();
        std::string path = folder;
        // The table separates folders with backslashes, which are not separators on POSIX systems.
        for (const char c : relative)
            path += c == '\\' ? '/' : c;
        return path;
    }

    static void writeCampaign(const std::string& folder, const std::string& tag)
    {
        for (int position = 0; position < fingerprint::MemberCount; ++position)
            writeFile(campaignFile(folder, position), content(tag, position));
    }

    static void writeGame(const std::string& folder, const std::string& tag,
                          bool upperCaseFolders = false)
    {
        writeFile(std::filesystem::path(folder) / "S2.exe", "S2");
        for (int position = 0; position < fingerprint::MemberCount; ++position) {
            std::string relative = fingerprint::memberAt(position).gameRelativePath();
            std::string path = folder;
            // Only characters before the last backslash are upper-cased, so "Ab\Cd.e" becomes
            // "AB/Cd.e".
            const size_t fileStart = relative.rfind('\\');
            for (size_t i = 0; i < relative.size(); ++i) {
                const char c = relative[i];
                path += c == '\\' ? '/'
                        : upperCaseFolders && i < fileStart
                            ? static_cast<char>(std::toupper(static_cast<unsigned char>(c)))
                            : c;
            }
            writeFile(path, content(tag, position));
        }
    }

    // Expects a mission from 0 to 9: mission 3 rewrites positions 3, 13 and 23, while 10 would hit
    // files of other missions.
    static void writeMission(const std::string& folder, const std::string& tag, int mission)
    {
        for (const int position : {mission, 10 + mission, 20 + mission})
            writeFile(campaignFile(folder, position), content(tag, position));
    }

    // Rewrites the last position, which writeMission does not reach for missions 0 to 9.
    static void writeSharedText(const std::string& folder, const std::string& tag)
    {
        writeFile(campaignFile(folder, fingerprint::MemberCount - 1),
                  content(tag, fingerprint::MemberCount - 1));
    }
};

} // namespace tavrolin::testing
