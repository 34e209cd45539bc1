#pragma once

#include <QImage>
#include <QString>
#include <atomic>
#include <string>
#include <vector>

// One mission as the preview window shows it, ready for the GUI thread: texts in German and the
// map's pictures already made.
struct MissionPreviewContent {
    // The map's title, size ("128 × 128"), landscape and author; empty without a readable map.
    QString title;
    QString size;
    QString landscape;
    QString author;
    // "Karte fehlt" or why the map could not be read; empty when it was.
    QString mapProblem;
    // The number of computer opponents, or why it is not known.
    QString opponents;
    // The opening letter and the first task, ready to show: paragraphs parted by one blank
    // line, none longer than a text field lays out at once. Or why the text table could not be
    // read.
    QString letter;
    QString task;
    QString textProblem;
    // The map, two pixels per node, and a small copy of it for the list; null without a map.
    QImage picture;
    QImage thumbnail;
};

struct CampaignPreviewContent {
    std::vector<MissionPreviewContent> missions; // ten, or none when stopped
};

// The size of the list's small pictures.
inline constexpr int ThumbnailWidth = 64;
inline constexpr int ThumbnailHeight = 32;

// Reads and draws the ten missions of a campaign folder; runs on a worker thread. Never throws
// for a file's problem: each mission carries its own. stop ends it early, with no missions.
CampaignPreviewContent loadCampaignPreview(const std::string& campaignFolder,
                                           const std::atomic<bool>* stop = nullptr);
