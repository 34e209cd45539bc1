// The main window's layout for any size, and its size and place across starts.
#include "ui/Unit1.h"

#include "store/SettingsAccessor.h"
#include "store/SettingsKeys.h"
#include "ui/DetailsPanel.h"
#include "ui/GameFolderStatusLine.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QResizeEvent>
#include <QScreen>
#include <algorithm>
#include <exception>

void TForm1::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layOutControls();
}

void TForm1::layOutControls()
{
    // What the window has beyond its default size.
    const int extraWidth = std::max(0, width() - DefaultWidth);
    const int extraHeight = std::max(0, height() - DefaultHeight);

    ToolBar2->setGeometry(0, 0, 600 + extraWidth, 22);
    StatusBar1->setGeometry(0, ClassicHeight + extraHeight, DefaultWidth + extraWidth,
                            StatusLineHeight);
    Panel1->setGeometry(0, 22, 600 + extraWidth, 387 + extraHeight);
    TreeView1->setGeometry(2, 26, 281 + extraWidth, 320 + extraHeight);
    ToolBar1->setGeometry(2, 347 + extraHeight, 596 + extraWidth, 38);

    // The panel lays out its own controls for its height.
    m_details->setGeometry(287 + extraWidth, 4, 310, DetailsPanel::DefaultHeight + extraHeight);
}

// The store rather than a settings file of Qt's own: it already holds every setting of the
// program in one file, which tavrolin-reg shows and changes, and which every test points
// elsewhere. The value is Qt's own description of the window (base64), which also brings a
// window back onto a screen when the screens have changed since.
void TForm1::saveWindowGeometry()
{
    writeWindowSetting(tavrolin::settings::MainWindowGeometryValue,
                       saveGeometry().toBase64().toStdString());
}

bool TForm1::restoreWindowGeometry()
{
    const std::string stored = readWindowSetting(tavrolin::settings::MainWindowGeometryValue);
    if (stored.empty())
        return false;
    return restoreGeometry(QByteArray::fromBase64(QByteArray::fromStdString(stored)));
}

std::string TForm1::readWindowSetting(const char* name)
{
    try {
        tavrolin::SettingsAccessor registry;
        if (!registry.openKey(tavrolin::settings::WindowKey, false))
            return {};
        return registry.readString(name);
    } catch (const std::exception&) {
        return {};
    }
}

void TForm1::writeWindowSetting(const char* name, const std::string& value)
{
    try {
        tavrolin::SettingsAccessor registry;
        registry.openKey(tavrolin::settings::WindowKey, true);
        registry.writeString(name, value);
    } catch (const std::exception&) {
        // Kept as it was.
    }
}
