/*
 * Compares the fingerprint of each requested folder with the game's and words the outcome for
 * display. scanGame scans the game folder first, then each folder through the same scanner, and
 * matchWithGame reduces each pair to a kind and a list of missions. Hashes gather in the cache on
 * the way and are flushed once at the end. describe works on a finished match alone.
 */
#include "fingerprint/GameMatch.h"

#include "fingerprint/FingerprintCache.h"
#include "fingerprint/FolderScan.h"

#include <map>

namespace tavrolin::fingerprint {

namespace {

// Both hashes must be present: compared as bare optionals, two missing files would be equal.
bool sameFile(const FolderFingerprint& game, const FolderFingerprint& folder, int position)
{
    return game[position] && folder[position] && *game[position] == *folder[position];
}

bool anyFile(const FolderFingerprint& fingerprint)
{
    for (const auto& member : fingerprint)
        if (member)
            return true;
    return false;
}

} // namespace

GameMatch matchWithGame(const FolderFingerprint& game, const FolderFingerprint& folder)
{
    constexpr int SharedText = MemberCount - 1;
    GameMatch match;
    // Without the game's shared text no mission is told right in the game.
    if (!sameFile(game, folder, SharedText))
        return match;
    for (int mission = 0; mission < install::MissionCount; ++mission) {
        bool equal = true;
        // A mission's three files lie MissionCount apart: with ten missions, mission 2 has
        // positions 2, 12 and 22, and the shared text follows at 30.
        for (int kind = 0; kind < 3; ++kind)
            equal = equal && sameFile(game, folder, kind * install::MissionCount + mission);
        if (equal)
            match.missions.push_back(mission);
    }
    if (match.missions.empty())
        return match;
    if (static_cast<int>(match.missions.size()) == install::MissionCount) {
        match.kind = GameMatch::Kind::Whole;
        // Equality compares the list too, so a whole match must carry none.
        match.missions.clear();
    } else {
        match.kind = GameMatch::Kind::Partial;
    }
    return match;
}

std::string describe(const GameMatch& match)
{
    switch (match.kind) {
    case GameMatch::Kind::None:
        break;
    case GameMatch::Kind::Whole:
        return "Im Spiel installiert";
    case GameMatch::Kind::Partial: {
        std::string text = match.missions.size() == 1 ? "Im Spiel: Mission " : "Im Spiel: Missionen ";
        for (size_t i = 0; i < match.missions.size(); ++i) {
            if (i > 0)
                text += ", ";
            text += std::to_string(match.missions[i] + 1);
        }
        return text;
    }
    }
    return {};
}

GameScanResult scanGame(const GameScanRequest& request, FingerprintCache& cache,
                        const std::atomic<bool>* stop, ScanStatistics* statistics)
{
    GameScanResult result;
    result.matches.resize(request.folders.size());
    FolderScanner scanner(cache, stop);
    const FolderFingerprint game = scanner.scan(request.gameFolder, FolderKind::Game);
    // One readable file is enough. If the shared text is the one missing, the scan still answers,
    // with None for every folder.
    result.answered = anyFile(game);
    if (result.answered) {
        std::map<std::string, GameMatch> byFolder;
        for (size_t i = 0; i < request.folders.size() && !scanner.stopped(); ++i) {
            const std::string& folder = request.folders[i];
            auto known = byFolder.find(folder);
            if (known == byFolder.end())
                known = byFolder
                            .emplace(folder, matchWithGame(
                                                 game, scanner.scan(folder, FolderKind::Campaign)))
                            .first;
            result.matches[i] = known->second;
        }
    }
    // Flushed before the stop is looked at, so that a scan cut short also hands on the hashes it
    // read.
    cache.flush();
    result.stopped = scanner.stopped();
    // A stop leaves members empty that would pass for missing files, so matches made so far are
    // dropped as well.
    if (result.stopped) {
        result.answered = false;
        result.matches.assign(request.folders.size(), GameMatch{});
    }
    if (statistics)
        *statistics = scanner.statistics();
    return result;
}

} // namespace tavrolin::fingerprint
