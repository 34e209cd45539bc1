#pragma once

class TForm1;
class TForm2;
class THauptItem;
class TUnterItem;
class TForm6;

// The program's windows, one instance each, created at start and destroyed at the end. The
// handlers of one window reach the controls of another through these.
extern TForm1* Form1;         // main window
extern TForm2* Form2;         // directory chooser
extern THauptItem* HauptItem; // new top-level node
extern TUnterItem* UnterItem; // new child node
extern TForm6* Form6;         // install dialog

// Creates the main window (whose creation runs FormCreate) and then the four dialogs, hidden.
void createApplicationWindows();
// Shows the main window in the middle of the desktop.
void showMainWindow();
// Destroys the windows in the reverse order and resets the pointers.
void destroyApplicationWindows();
