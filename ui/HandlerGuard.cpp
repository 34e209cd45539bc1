/*
 * Turns what a handler throws into an error box and a false result.
 */
#include "ui/HandlerGuard.h"

#include "base/Errors.h"
#include "ui/ErrorBox.h"

#include <QString>
#include <exception>

bool guarded(const std::function<void()>& handler)
{
    try {
        handler();
        // Reached only when nothing was thrown, so a silent abort also returns false, just without
        // a box.
        return true;
    } catch (const tavrolin::SilentAbort&) {
        // The handler has told the user already.
    } catch (const tavrolin::Error& error) {
        ErrorBox::show(QString::fromUtf8(error.what()));
    } catch (const std::exception& error) {
        ErrorBox::show(QString::fromUtf8(error.what()));
    } catch (...) {
        ErrorBox::show(QStringLiteral("Unbekannter Fehler"));
    }
    return false;
}
