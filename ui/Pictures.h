#pragma once

#include <QIcon>

// The program's 16 by 16 pictures, by number: 0 install, save and OK; 1 choose a folder; 2 new
// top-level node; 3 new child node; 4 exit and cancel; 5 e-mail; 6 internet; 7 help; 8 the file
// menu; 9 readme.
namespace Pictures {

inline constexpr int Count = 10;
inline constexpr int Size = 16;

// The resting look of the tool-bar pictures 0 to 4; an empty icon for other numbers.
QIcon notHot(int number);
// The full-colour look of every picture: menus, the top bar, tool buttons under the mouse.
QIcon aktiv(int number);
// The disabled look of pictures 0 and 1; an empty icon for other numbers.
QIcon inaktiv(int number);

// A tool-bar icon: notHot at rest, aktiv under the mouse, inaktiv when disabled.
QIcon toolBarIcon(int number);
// A menu icon: aktiv, with inaktiv as the disabled look where there is one.
QIcon menuIcon(int number);
// A transparent picture: keeps the caption of a tool button without picture in line.
QIcon blank();
// The main window's own icon.
QIcon applicationIcon();

} // namespace Pictures
