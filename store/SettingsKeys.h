#pragma once

namespace tavrolin {

// Keys and values of the settings store that the program uses.
namespace settings {
// The program's own key, with everything it stores below it.
inline constexpr const char* ProgramKey = "SOFTWARE\\Varnek\\Campaign";
inline constexpr const char* CatalogueDirectoryKey = "SOFTWARE\\Varnek\\Campaign\\1.0.2.10\\Verzeichnis";
inline constexpr const char* CatalogueDirectoryValue = "Pfad";
inline constexpr const char* GameFolderKey = "SOFTWARE\\Varnek\\Campaign\\S2-Verzeichnis";
inline constexpr const char* GameFolderValue = "S2-Path";
// Beside it, whether the details panel's registry box is ticked: "1" or "0"; missing means ticked.
inline constexpr const char* UseRegistryGameFolderValue = "Registry verwenden";
// Beside the catalogue folder: the folder that new backups are proposed in; missing or empty
// means "Backups" in the catalogue folder.
inline constexpr const char* BackupsFolderValue = "Sicherungen";
inline constexpr const char* NodeKeysRoot = "SOFTWARE\\Varnek\\Campaign\\Verzeichnis";
inline constexpr const char* NodePathValue = "Path";
// Beside "Path" in the key of a backup entry, written by the install run that made it: when it
// was made (UTC, "2024-05-03T12:22:05Z"), what the game held then ("Original", "Kampagne" with
// the campaign's entry in "Kampagne", or "Unbekannt"), and how many files the backup holds.
inline constexpr const char* BackupMadeValue = "Angelegt";
inline constexpr const char* BackupGameHeldValue = "Spielstand";
inline constexpr const char* BackupCampaignValue = "Kampagne";
inline constexpr const char* BackupFileCountValue = "Dateien";
inline constexpr const char* GameRegistryKey = "SOFTWARE\\BLUE_BYTE\\SETTLERS2";
inline constexpr const char* GameRegistryValue = "PATH";
// The main window's size, place and maximised state (Qt's description, base64).
inline constexpr const char* WindowKey = "SOFTWARE\\Varnek\\Campaign\\Fenster";
inline constexpr const char* MainWindowGeometryValue = "Hauptfenster";
// The expanded groups of the catalogue tree: one line per group, its texts from the top level
// down joined by tabs.
inline constexpr const char* ExpandedGroupsValue = "Aufgeklappt";
} // namespace settings

} // namespace tavrolin
