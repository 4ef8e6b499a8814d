#pragma once

class QPushButton;

namespace quarn {

// The style leaves a button's caption almost no margin: the button gets at least the room of two
// characters on either side of its caption.
void BeschriftungRaumGeben(QPushButton& knopf);

} // namespace quarn
