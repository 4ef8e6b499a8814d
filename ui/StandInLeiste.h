#pragma once

class QToolBar;

namespace quarn {

// How the command toolbar shows its items: the configuration value ToolbarText.
enum class TLeistenText { NurSymbole = 0, TextRechts = 1, TextUnten = 2 };

// Icons only, text beside the icon or text below it, on every item of the toolbar.
void LeistenTextSetzen(QToolBar& leiste, TLeistenText modus);

} // namespace quarn
