// Adding a campaign from its download through the "&Datei" menu.
#include "ui/ArchiveImport.h"
#include "ui/Unit1.h"

void TForm1::KampagneausArchiv1Click()
{
    m_archiveImport->chooseAndAdd();
}
