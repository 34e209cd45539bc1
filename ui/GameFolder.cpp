#include "ui/GameFolder.h"

#include "catalogue/NodeKey.h"
#include "catalogue/SettingsAccessor.h"
#include "ui/Unit1.h"

std::string gameFolderForInstall(const TForm1& form)
{
    if (!form.CheckBox1->isChecked())
        return form.Edit2->text().toStdString();
    namespace settings = tavrolin::settings;
    tavrolin::SettingsAccessor registry;
    registry.openKey(settings::GameRegistryKey, false);
    return registry.readString(settings::GameRegistryValue);
}
