#pragma once

#include <QTranslator>

// Gives shortcut keys their German names in menus ("Strg+U", "Entf") without shipping a
// translation file: answers only the key names that Qt asks for in the context "QShortcut".
class ShortcutNameTranslator : public QTranslator {
    Q_OBJECT
public:
    using QTranslator::QTranslator;

    QString translate(const char* context, const char* sourceText,
                      const char* disambiguation = nullptr, int n = -1) const override;
    bool isEmpty() const override { return false; }
};
