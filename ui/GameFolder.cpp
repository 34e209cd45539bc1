/*
 * Hands the question to the details panel; its exceptions pass through.
 */
#include "ui/GameFolder.h"

#include "ui/DetailsPanel.h"
#include "ui/Unit1.h"

std::string gameFolderForInstall(const TForm1& form)
{
    return form.detailsPanel()->gameFolderForInstall();
}
