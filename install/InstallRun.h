#pragma once

#include "catalogue/BackupRecord.h"
#include "install/InstallDialogPort.h"
#include "install/MissionFileSet.h"

#include <string>
#include <vector>

namespace tavrolin {
class CatalogueSession;
} // namespace tavrolin

namespace tavrolin::install {

// The texts of the messages an install run shows or raises.
namespace install_messages {
inline constexpr const char* NoBackupFolder =
    "Sie haben kein Verzeichnis ausgewählt. Installation wird abgebrochen!";
inline constexpr const char* FolderHoldsCampaign =
    "In diesem Verzeichnis ist bereits eine Kampagne installiert! Bitte wählen Sie ein anderes "
    "Verzeichnis!";
inline constexpr const char* NoBackupWarning =
    "Sie haben kein Backup angelegt! Bei der Installation werden alle alten Daten überschrieben!";
inline constexpr const char* GameFolderBusy =
    "In dieses S2-Verzeichnis wird gerade schon eine Kampagne installiert! Bitte warten Sie, bis "
    "diese Installation beendet ist, und versuchen Sie es dann noch einmal!";
inline constexpr const char* Success = "Die Kampagne wurde erfolgreich installiert!";
// The causes that the checks before any change find, each naming what it found (%s).
inline constexpr const char* NoGameFolder =
    "Es ist kein S2-Verzeichnis bekannt: Die Registry nennt keines, und das Feld \"Andere:\" ist "
    "leer. Bitte legen Sie das S2-Verzeichnis fest!";
inline constexpr const char* GameFilesMissing =
    "Im S2-Verzeichnis \"%s\" fehlen Dateien des Spiels: %s. Bitte überprüfen Sie die Angabe des "
    "S2-Verzeichnisses!";
inline constexpr const char* CampaignFilesMissing =
    "Im Verzeichnis der Kampagne \"%s\" fehlen Dateien: %s. Bitte überprüfen Sie das Verzeichnis "
    "auf Vollständigkeit und ändern Sie die Pfadangabe, wenn nötig!";
inline constexpr const char* Failure =
    "Bei der Installation ist ein Fehler aufgetreten.\r\n\r\nBitte überprüfen Sie Ihr "
    "angegebenes Verzeichnis auf Vollständigkeit und ändern Sie die Pfadangabe, wenn nötig!";
} // namespace install_messages

// What the main window hands to an install run.
struct InstallRequest {
    std::string gameDirectory;     // as the install dialog settled it, used unchanged
    std::string campaignDirectory; // the text of the campaign folder field
    MissionSelection missions{};   // the marks of the mission list
    // Whether the backup may keep a game file that the run replaces by a hard link instead of a
    // copy (see runInstall). False copies every file, as on another file system; the tests and
    // the benchmark compare both ways.
    bool linkReplacedFiles = true;
    // What the game holds as the caller knows it (gameHeld and campaign), kept beside the
    // backup's entry; the run fills in when the backup was made and its number of files.
    BackupRecord gameHeld;
};

// How the backup came to hold one game file.
enum class BackupWay {
    Linked, // a second name of the game file that the run then replaced (a hard link)
    Copied, // a copy of the game file
};

struct BackedUpFile {
    MissionFile member;
    BackupWay way = BackupWay::Copied;
};

// What a finished run reports besides its messages.
struct InstallResult {
    // Each game file in the backup, in the order of MissionFileSet::all(); empty without backup.
    std::vector<BackedUpFile> backup;
};

// Installs the campaign of the request into the game directory: the files of the marked missions
// and always the shared text. With "&Backup anlegen" ticked it first copies the game's whole
// mission file set into the backup folder of the dialog, and once all 31 files are there and
// compared, records that folder as a new entry "Backup<n>" of the catalogue's "Backups" group
// (made at the top level when missing), through the catalogue session (see
// CatalogueSession::addBackupEntry for n), with the backup's record beside it: the request's
// gameHeld, the time, and the number of files. A run that ends before that leaves no entry. Where
// another program has changed the catalogue file meanwhile, the file is loaded anew, the entry
// is added there, and a warning says so; a catalogue file that does not load whole refuses the
// run before anything is copied.
//
// Before it changes anything it takes the game folder's lock (see GameFolderLock) for the rest of
// the run; while another run holds it, the run shows a warning and changes nothing. Then it makes
// sure that every file it will read can be opened, and that the campaign's files are not all the
// game files they would replace (the game's own Data folder under another name). The backup is
// compared with the game's files and written through to the disk before any game file changes.
// The campaign's files are staged into hidden temporary files beside the game's, compared with
// their sources, and only then renamed over the game's files: a run that fails or is killed
// leaves each game file whole, old or new. A run that fails before the renames removes its backup
// entry and key again and leaves no temporary file; from the renames on, the entry stays, since
// it names the only complete copy of the game's old files.
//
// A game file that the run replaces goes into the backup as a hard link where the backup folder
// lies on its file system: the backup keeps the old contents under that second name once the
// staged file has taken the game's name, with nothing copied. Where the system refuses the link
// (another file system, FAT or exFAT, any other reason) the file is copied; the run decides file
// by file and asks nothing. A game file that the run leaves in place is always copied, since
// another program could later write over it in place and change the backup with it. The links,
// the copies and the backup's folders reach the disk before the first game file changes. A backup
// of a run that ended half-way may still share some files with the game; installing it stages and
// renames those like the others, which leaves those game files with the same bytes.
//
// The backup folder field gets the platform's separator appended when it lacks one. On success
// the run shows its information, closes the dialog and returns how each game file went into the
// backup; the working folder is then the backup folder. Otherwise it throws:
//  - SilentAbort after a message it showed itself (no folder given, a folder that already holds
//    a campaign, Abort on the warning without backup, another install into the same game);
//  - Error with install_messages::Failure for any failure of the file system, never the
//    system's own text;
//  - any other failure (catalogue file, settings store) unchanged.
InstallResult runInstall(const InstallRequest& request, InstallDialogPort& dialog,
                         CatalogueSession& catalogue);

} // namespace tavrolin::install
