#pragma once

#include <QUrl>
#include <functional>

// Hands a file or a link to the desktop, which opens it with the program registered for it (text
// editor, web browser, mail program).
namespace UrlOpener {

// True when the desktop took the URL: a program was started for it. That says nothing of
// whether it showed anything. False when there is nothing to start it with, such as a desktop
// without xdg-open.
bool open(const QUrl& url);

// Replaces the desktop by a recorder that receives every URL instead and answers for it; an
// empty function puts the desktop back. For tests, which must not start browsers or mail
// programs.
void setRecorder(std::function<bool(const QUrl&)> recorder);

} // namespace UrlOpener
