// The commands that open the directory chooser from the main window.
#include "ui/Forms.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"

void TForm1::ToolButton8Click()
{
    Form2->openInMode(TForm2::CampaignFolder);
}

void TForm1::S2Verzeichnisfestlegen1Click()
{
    Form2->openInMode(TForm2::GameFolder);
}
