/*
 * Answers a request for a key name by going through a fixed table of English and German pairs,
 * compared byte for byte.
 */
#include "ui/ShortcutNameTranslator.h"

#include <cstring>

QString ShortcutNameTranslator::translate(const char* context, const char* sourceText, const char*,
                                          int) const
{
    // The null tests come first, because strcmp needs real strings.
    if (!context || !sourceText || std::strcmp(context, "QShortcut") != 0)
        return {};
    struct KeyName {
        const char* english;
        const char* german;
    };
    static const KeyName names[] = {
        {"Ctrl", "Strg"},
        {"Shift", "Umschalt"},
        {"Del", "Entf"},
        {"Ins", "Einfg"},
        {"Backspace", "Rücktaste"},
        {"Return", "Eingabe"},
        {"Enter", "Eingabe"},
        {"Esc", "Esc"},
        {"Space", "Leertaste"},
        {"PgUp", "Bild auf"},
        {"PgDown", "Bild ab"},
        {"Home", "Pos1"},
        {"End", "Ende"},
        {"Left", "Links"},
        {"Right", "Rechts"},
        {"Up", "Hoch"},
        {"Down", "Runter"},
        {"Tab", "Tab"},
    };
    for (const auto& name : names) {
        if (std::strcmp(sourceText, name.english) == 0)
            return QString::fromUtf8(name.german);
    }
    // A null string means no translation: Qt then asks its other translators and in the end shows
    // the English name.
    return {};
}
