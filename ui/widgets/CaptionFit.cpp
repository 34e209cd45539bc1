#include "ui/widgets/CaptionFit.h"

#include <QAbstractButton>
#include <QFontMetrics>

int captionWidth(const QAbstractButton* button)
{
    // Measured as the style measures it before it shortens a caption: the mnemonic's '&'
    // included.
    return button->fontMetrics().horizontalAdvance(button->text());
}

void fitCaptions(const QList<QAbstractButton*>& buttons, int extra, int room)
{
    const auto total = [&] {
        int sum = 0;
        for (const QAbstractButton* button : buttons)
            sum += captionWidth(button) + extra;
        return sum;
    };
    // A tenth of a pixel closer per letter at a time, at most one pixel: the widths are whole
    // pixels, so the step that makes them fit is found by trying.
    for (int tenths = 1; tenths <= 10 && total() > room; ++tenths) {
        for (QAbstractButton* button : buttons) {
            QFont font = button->font();
            font.setLetterSpacing(QFont::AbsoluteSpacing, -tenths / 10.0);
            button->setFont(font);
        }
    }
}
