#pragma once

#include <QString>

namespace quarn {

// The characters a formatted number uses between digit groups and before decimals.
struct TNumberSeparators {
    QChar group = u',';
    QChar decimal = u'.';
};

// The separators of the default locale.
TNumberSeparators LocaleNumberSeparators();

// A whole number shown by a number pattern: up to three sections split by ";" (positive, negative,
// zero; an empty or absent section falls back to the first), "0" a digit always shown, "#" a digit
// shown when there is one, "," anywhere among the integer digits groups them by thousands, "." the
// decimal point (followed by as many zeros as "0"s stand after it), text in quotes and any other
// character taken as it stands. The first section shows a negative number with a "-" before its
// first digit. An empty pattern shows the plain number.
QString FormatWholeNumber(const QString& pattern, long long value, const TNumberSeparators& separators);

} // namespace quarn
