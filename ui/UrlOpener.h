#pragma once

#include <QUrl>
#include <functional>

// Hands a file or a link to the desktop, which opens it with the program registered for it (text
// editor, web browser, mail program). Nothing is reported: whether anything opened is the
// desktop's matter, and whatever it shows is all the user sees.
namespace UrlOpener {

void open(const QUrl& url);

// Replaces the desktop by a recorder that receives every URL instead; an empty function puts
// the desktop back. For tests, which must not start browsers or mail programs.
void setRecorder(std::function<void(const QUrl&)> recorder);

} // namespace UrlOpener
