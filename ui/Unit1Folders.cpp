// The commands that open the directory chooser from the main window.
#include "ui/DetailsPanel.h"
#include "ui/Forms.h"
#include "ui/GameFolderStatusLine.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>

void TForm1::ToolButton8Click()
{
    Form2->openInMode(TForm2::CampaignFolder);
}

void TForm1::S2Verzeichnisfestlegen1Click()
{
    Form2->openInMode(TForm2::GameFolder);
}

void TForm1::StatusBar1LinkClick()
{
    // The folder chosen now is the one the install uses, and the chooser's OK fills "&Andere:".
    m_details->useOtherGameFolder();
    QString start = StatusBar1->status().searchStart;
    if (start.isEmpty())
        start = QDir::homePath();
    Form2->openInMode(TForm2::GameFolder, start);
}
