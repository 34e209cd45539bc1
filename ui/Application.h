#pragma once

#include <QString>

// Process-wide settings of the user interface: the application title, the fonts, the style and
// the German names of shortcut keys. Call once after the QApplication exists; later calls do
// nothing.
void initialiseApplication();

// "S2-Tavrolin": the task bar's name of the program and the caption of the error box.
QString applicationTitle();
