/*
 * Sends each URL to the recorder if one is set, otherwise to the desktop.
 */
#include "ui/UrlOpener.h"

#include <QDesktopServices>
#include <utility>

namespace UrlOpener {

namespace {

std::function<bool(const QUrl&)>& recorder()
{
    static std::function<bool(const QUrl&)> instance;
    return instance;
}

} // namespace

bool open(const QUrl& url)
{
    // An empty function tests false, so clearing the recorder restores the desktop.
    if (recorder())
        return recorder()(url);
    return QDesktopServices::openUrl(url);
}

void setRecorder(std::function<bool(const QUrl&)> newRecorder)
{
    recorder() = std::move(newRecorder);
}

} // namespace UrlOpener
