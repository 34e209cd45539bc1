#pragma once

#include <QString>
#include <QStringList>

// The start from the desktop's menu: "--benutzerordner" makes the program keep its catalogue in
// the user's own data folder, whatever folder the menu starts programs in. On Windows the Start
// menu entry passes it; on Linux the launcher script does the same before it starts the program.

// The option as it stands on the command line.
inline constexpr const char* UserFolderOption = "--benutzerordner";

// Removes every "--benutzerordner" from the arguments (the program's name first); true when
// there was one.
bool takeUserFolderOption(QStringList& arguments);

// The user's data folder of the program: %APPDATA%\Tavrolin on Windows,
// $XDG_DATA_HOME/tavrolin (~/.local/share/tavrolin) elsewhere. Empty when no such place is known.
QString userDataFolder();

// Makes the folder where it is missing, with a catalogue of the two starting groups,
// "Alternative Kampagnen" and "Backups"; a folder without "Readme.txt" gets a copy of readme
// when that exists. False when the folder cannot be made; a readme that cannot be copied is no
// reason to fail.
bool makeUserFolder(const QString& folder, const QString& readme);

// Makes the folder as makeUserFolder does and makes it the working folder. False when it cannot
// be made or entered.
bool enterUserFolder(const QString& folder, const QString& readme);

// The readme the program ships: Readme.txt beside the program on Windows, in
// ../share/tavrolin/ from the program's folder elsewhere.
QString shippedReadme();
