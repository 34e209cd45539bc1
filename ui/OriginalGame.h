#pragma once

#include "catalogue/BackupRecord.h"

#include <QString>

class InstalledCampaignMarker;

namespace tavrolin {
class CatalogueNode;
class CatalogueSession;
} // namespace tavrolin

// Which backup holds the game's own files, and what a backup held, from the records that install
// runs keep beside the backups' folders and from what the marker of the installed campaign sees.
namespace OriginalGame {

// What the game holds now, for the record of the backup that an install is about to make, as the
// marker sees it: the first campaign of the catalogue marked as installed; else what the first
// backup marked as installed held (a backup without a record counts as a campaign of its own);
// else, with the marker's answer for the current game, the game's own files. Unknown while the
// marker has no answer for the current game.
tavrolin::BackupRecord gameHeldNow(const tavrolin::CatalogueSession& session,
                                   const InstalledCampaignMarker& marker);

// The backup of the game's own files that the marker shows in the game now; nullptr when the
// game holds anything else, or nothing is known.
const tavrolin::CatalogueNode* installedOriginal(const tavrolin::CatalogueSession& session,
                                                 const InstalledCampaignMarker& marker);

// The time of a record in local time, "03.05.2024, 14:22"; the stored text where it cannot be
// read.
QString madeAtText(const tavrolin::BackupRecord& record);
// What the game held: "Original", the campaign's entry, or "unbekannt".
QString gameHeldText(const tavrolin::BackupRecord& record);
// The details panel's line for a backup entry, and its longer tool tip.
QString notice(const tavrolin::BackupRecord& record);
QString noticeToolTip(const tavrolin::BackupRecord& record);

} // namespace OriginalGame
