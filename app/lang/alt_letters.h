#pragma once

#include <QList>

class QAbstractButton;

namespace vorn {

// Gives each button without an Alt letter one that no other of `buttons` has: the first letter of
// a word of its caption when free, else any free letter or digit of it. Captions come from language
// files that mark none for controls whose text is also a window's title.
void giveAltLetters(const QList<QAbstractButton*>& buttons);

}  // namespace vorn
