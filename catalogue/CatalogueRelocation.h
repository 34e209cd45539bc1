#pragma once

#include <optional>
#include <string>
#include <vector>

// The pieces of moving a catalogue to another folder: its files moved so that they can go back,
// and the stored folders that lie inside a moved folder.
namespace tavrolin::catalogue_relocation {

// Whether path names from itself or something inside it, the home folder's "~" expanded. On
// Windows without regard to letter case, with "/" and "\" alike.
bool liesIn(const std::string& path, const std::string& from);

// Where a stored folder lies once from has moved to to: the same place below to, for a folder
// that liesIn from; nothing for any other folder.
std::optional<std::string> relocatedFolder(const std::string& stored, const std::string& from,
                                           const std::string& to);

// Files and folders moved one after the other, each renamed where it can be and copied where it
// crosses to another file system; until finish(), takeBack() puts every one back.
class FileMoves {
public:
    FileMoves() = default;
    FileMoves(const FileMoves&) = delete;
    FileMoves& operator=(const FileMoves&) = delete;
    // Takes back what is not finished.
    ~FileMoves();

    // Makes the folder with every missing folder above it; takeBack removes the ones it made.
    // Throws Error naming the folder where it cannot.
    void makeFolder(const std::string& folder);
    // Moves the file or folder from to to, which must not exist. Throws Error naming both where
    // it cannot; nothing of this one has moved then (a half copy is removed again).
    void move(const std::string& from, const std::string& to);
    // Puts every move back, last first, and removes the folders made. Empty when all went
    // back, else what did not, one line each.
    std::string takeBack();
    // The moves stand: the originals of copies are removed. Returns the originals that could
    // not be removed (they stay where they were, the copies are in use).
    std::vector<std::string> finish();

private:
    struct Move {
        std::string from;
        std::string to;
        bool copied = false;
    };
    std::vector<Move> m_moves;
    std::vector<std::string> m_madeFolders; // the topmost first
    bool m_finished = false;
};

} // namespace tavrolin::catalogue_relocation
