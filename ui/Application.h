#pragma once

#include <QString>

// Whether the command line names a widget style (-style NAME, -style=NAME, also with "--").
// Ask before the QApplication exists: it takes these arguments away.
bool styleNamedOnCommandLine(int argc, char* argv[]);

// Process-wide settings of the user interface: the application title, the fonts, the style and
// the German names of shortcut keys. The program's own look, the classic style, applies only
// where the user chose no style: neither on the command line (styleChosen) nor through
// QT_STYLE_OVERRIDE. The palette is always the desktop's, light or dark. Call once after the
// QApplication exists; later calls do nothing.
void initialiseApplication(bool styleChosen = false);

// "S2-Tavrolin": the task bar's name of the program and the caption of the error box.
QString applicationTitle();
