#include "ui/UrlOpener.h"

#include <QDesktopServices>
#include <utility>

namespace UrlOpener {

namespace {

std::function<void(const QUrl&)>& recorder()
{
    static std::function<void(const QUrl&)> instance;
    return instance;
}

} // namespace

void open(const QUrl& url)
{
    if (recorder()) {
        recorder()(url);
        return;
    }
    // The result says only whether a handler was started, not whether it showed anything.
    QDesktopServices::openUrl(url);
}

void setRecorder(std::function<void(const QUrl&)> newRecorder)
{
    recorder() = std::move(newRecorder);
}

} // namespace UrlOpener
