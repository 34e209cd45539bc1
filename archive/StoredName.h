#pragma once

#include <string>
#include <string_view>

namespace tavrolin::archive_names {

// How libarchive read a name that the archive stores without saying its code page: zip, rar,
// lha and cab names as DOS code page 850 (the OEM code page of a German Windows, which agrees
// with 437 on the umlauts); on Windows, tar names as the ANSI code page, Windows-1252 there.
enum class UndeclaredReading { DosCodePage850, Windows1252 };

// Packers on Linux and macOS write such names as UTF-8 and leave the zip's UTF-8 mark unset
// ("Küsten Reich" from zip -9), which the reading above turns into other letters
// ("K├╝sten Reich"). Given a name as read (UTF-8), gives back the name the bytes stored meant:
// where the name goes back into that code page whole and those bytes are UTF-8 with a letter
// beyond ASCII, that UTF-8 text; else the name unchanged, so that true DOS names and names the
// archive marked as Unicode stay as they are.
std::string nameAsStored(std::string_view nameAsRead, UndeclaredReading reading);

} // namespace tavrolin::archive_names
