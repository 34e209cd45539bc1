#include "ui/GameFolder.h"

#include "gamefinder/GameFolderLookup.h"
#include "ui/Unit1.h"

std::string gameFolderForInstall(const TForm1& form)
{
    if (!form.CheckBox1->isChecked())
        return form.Edit2->text().toStdString();
    return tavrolin::gamefinder::lookUpGameFolder().folder;
}
