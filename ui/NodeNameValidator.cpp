/*
 * Filters and trims node names by two separate rules: isAllowed decides which characters may stand
 * anywhere, isBlankOrControl which ones are cut at the ends. The validator applies only the first
 * while the user types, so blanks stay until a caller asks for one of the trimming functions.
 */
#include "ui/NodeNameValidator.h"

#include "base/Windows1252.h"

namespace {

bool isBlankOrControl(QChar character)
{
    return character.unicode() <= 32;
}

} // namespace

bool NodeNameValidator::isAllowed(QChar character)
{
    const char16_t code = character.unicode();
    if (code == u'\0' || code == u'\n' || code == u'\r' || character.isSurrogate())
        return false;
    // ASCII and the range from 0xA0 to 0xFF have the same codes in Windows-1252, so only the rest
    // needs the conversion.
    if (code < 0x80 || (code >= 0xA0 && code <= 0xFF))
        return true;
    return tavrolin::isWindows1252Encodable(QString(character).toStdString());
}

QString NodeNameValidator::allowedOnly(const QString& text)
{
    QString kept;
    kept.reserve(text.size());
    for (const QChar character : text) {
        if (isAllowed(character))
            kept.append(character);
    }
    return kept;
}

QString NodeNameValidator::trimmed(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlankOrControl(text.at(begin)))
        ++begin;
    while (end > begin && isBlankOrControl(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

QString NodeNameValidator::withoutLeadingControls(const QString& text)
{
    qsizetype begin = 0;
    while (begin < text.size() && isBlankOrControl(text.at(begin)))
        ++begin;
    return text.mid(begin);
}

QString NodeNameValidator::acceptedEditText(const QString& text)
{
    // The filter goes first: a dropped character in front of a blank would otherwise shield that
    // blank from the trimming.
    return withoutLeadingControls(allowedOnly(text));
}

QValidator::State NodeNameValidator::validate(QString& input, int& pos) const
{
    QString kept;
    kept.reserve(input.size());
    // Counts the kept characters left of the cursor: "a", line break, "b" with pos 3 becomes "ab"
    // with pos 2.
    int keptBeforeCursor = 0;
    for (qsizetype i = 0; i < input.size(); ++i) {
        if (!isAllowed(input.at(i)))
            continue;
        kept.append(input.at(i));
        if (i < pos)
            ++keptBeforeCursor;
    }
    if (kept.size() != input.size()) {
        input = kept;
        pos = keptBeforeCursor;
    }
    // Even an empty text is acceptable here; NewNodeDialog::OKClick refuses it later.
    return Acceptable;
}

void NodeNameValidator::fixup(QString& input) const
{
    input = allowedOnly(input);
}
