#pragma once

#include <QString>
#include <QValidator>

// Keeps a field that names a catalogue node to what a node text can hold: no line break, no zero
// character, and only characters that Windows-1252 has, so that Campaigns.itm keeps what the user
// sees. Characters that do not fit are dropped as they are typed or pasted; the rest stays.
class NodeNameValidator : public QValidator {
    Q_OBJECT
public:
    using QValidator::QValidator;

    State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;

    static bool isAllowed(QChar character);
    // The text without the characters that a node text cannot hold.
    static QString allowedOnly(const QString& text);
    // Characters with codes up to 32 (blanks and control characters) removed at both ends.
    static QString trimmed(const QString& text);
    // Characters with codes up to 32 removed at the start, where the file would read them as
    // levels.
    static QString withoutLeadingControls(const QString& text);
    // The text that a node takes from an accepted in-place edit.
    static QString acceptedEditText(const QString& text);
};
