#pragma once

#include <QString>

namespace quarn {

// A percentage as a window shows it, with one decimal in the number format of the language in effect:
// "42,5 %" in German, "42.5%" in English. Only for display; stored and parsed numbers keep their ".".
QString ProzentText(double percent);

} // namespace quarn
