// "Einstellungen...": the settings window of the main window.
#include "ui/SettingsDialog.h"
#include "ui/Unit1.h"

void TForm1::Einstellungen1Click()
{
    if (!m_settingsDialog)
        m_settingsDialog = new SettingsDialog(*m_session, *m_details, this);
    m_settingsDialog->showCurrent();
    m_settingsDialog->show();
    m_settingsDialog->raise();
    m_settingsDialog->activateWindow();
}
