#pragma once

#include "fingerprint/Fingerprint.h"
#include "fingerprint/FolderScan.h"

#include <atomic>
#include <string>
#include <vector>

namespace tavrolin::fingerprint {

class FingerprintCache;

// What a campaign or backup folder shares with the game's mission files. A file that is missing
// on either side never counts as equal.
struct GameMatch {
    enum class Kind {
        None,    // nothing worth telling
        Whole,   // all 31 files equal the game's
        Partial, // the shared text and all three files of some missions equal the game's
    };
    Kind kind = Kind::None;
    std::vector<int> missions; // Partial: the equal missions, 0 to 9, ascending

    bool operator==(const GameMatch&) const = default;
};

GameMatch matchWithGame(const FolderFingerprint& game, const FolderFingerprint& folder);

// The text that tells the user: "Im Spiel installiert", "Im Spiel: Mission 3",
// "Im Spiel: Missionen 2, 5" (missions counted from 1, as the mission list shows them); empty
// for no match.
std::string describe(const GameMatch& match);

// One comparison of the game with a set of folders.
struct GameScanRequest {
    std::string gameFolder;           // empty when the game folder is unknown
    std::vector<std::string> folders; // campaign and backup folders, as stored
};

struct GameScanResult {
    // False when the game folder is unknown or none of its mission files can be read: then
    // nothing is known about any folder, and matches is all None.
    bool answered = false;
    bool stopped = false;           // the stop flag cut the scan short; the result is not valid
    std::vector<GameMatch> matches; // one per folder of the request, in its order
};

// Fingerprints the game folder and every folder through the cache and matches them. The same
// folder text is scanned once however often it appears. Never throws for a file that cannot be
// read: that member counts as missing. statistics, when given, gets the scan's counts.
GameScanResult scanGame(const GameScanRequest& request, FingerprintCache& cache,
                        const std::atomic<bool>* stop = nullptr,
                        ScanStatistics* statistics = nullptr);

} // namespace tavrolin::fingerprint
