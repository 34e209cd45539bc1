#pragma once

#include <QList>

class QAbstractButton;

// The width a button's caption takes in its font, as the style measures it before it shortens
// the caption of a tool button (the mnemonic's '&' included).
int captionWidth(const QAbstractButton* button);

// Where the window font draws the buttons' captions, each with extra pixels beside it, wider than
// room pixels in all (Tahoma on Windows is a little wider than the font the layout was made
// for), their letters stand closer together, by the same amount in every caption, until they
// fit. Captions that fit stay as they are.
void fitCaptions(const QList<QAbstractButton*>& buttons, int extra, int room);
