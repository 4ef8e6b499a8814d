/*
 * Formats a whole number by a number pattern. Sections splits the pattern at unquoted ";" and
 * FormatWholeNumber picks a section by the value's sign or zero. Parse turns that section into
 * pieces plus counts of integer placeholders, required digits, grouping and required decimals. One
 * pass over the pieces then writes literals, integer digits, the decimal point and decimal zeros
 * in order.
 */
#include "controls/WholeNumberFormat.h"

#include <QLocale>
#include <QStringList>
#include <vector>

namespace quarn {

namespace {

// The pattern's sections, split at ";" outside quoted text.
QStringList Sections(const QString& pattern) {
    // Starting with one empty section means sections[0] always exists. Quote characters are
    // appended along with the text, so Parse still finds the quoted literals.
    QStringList sections{QString()};
    QChar quote;
    for (const QChar c : pattern) {
        if (!quote.isNull()) {
            // Only the same quote character that opened the text closes it; a ";" inside quotes
            // stays in the current section.
            quote = c == quote ? QChar() : quote;
        } else if (c == u'\'' || c == u'"') {
            quote = c;
        } else if (c == u';') {
            sections.append(QString());
            continue;
        }
        sections.last().append(c);
    }
    return sections;
}

struct TPatternPiece {
    enum Kind { Literal, IntegerDigit, DecimalPoint, DecimalDigit } kind = Literal;
    QString text;      // a literal's text
    bool zero = false; // a "0" placeholder (else "#")
};

struct TParsedPattern {
    std::vector<TPatternPiece> pieces;
    int integerDigits = 0;
    int requiredIntegerDigits = 0; // from the first "0" among the integer digits on
    bool grouped = false;
    bool requiredDecimals = false;
};

TParsedPattern Parse(const QString& section) {
    TParsedPattern parsed;
    bool afterPoint = false;
    bool zeroSeen = false;
    for (qsizetype i = 0; i < section.size(); ++i) {
        const QChar c = section[i];
        if (c == u'\'' || c == u'"') {
            // A quote without a closing partner takes the rest of the section: "'ab" gives the
            // literal "ab", and i ends at the section size.
            const qsizetype end = section.indexOf(c, i + 1);
            const qsizetype stop = end < 0 ? section.size() : end;
            parsed.pieces.push_back({TPatternPiece::Literal, section.mid(i + 1, stop - i - 1), false});
            i = stop;
        } else if (c == u'0' || c == u'#') {
            const bool zero = c == u'0';
            if (afterPoint) {
                parsed.pieces.push_back({TPatternPiece::DecimalDigit, {}, zero});
                parsed.requiredDecimals = parsed.requiredDecimals || zero;
            } else {
                parsed.pieces.push_back({TPatternPiece::IntegerDigit, {}, zero});
                ++parsed.integerDigits;
                zeroSeen = zeroSeen || zero;
                // Every placeholder from the first "0" onwards counts as required: "#0#" gives
                // three integer digits, two of them required.
                parsed.requiredIntegerDigits += zeroSeen ? 1 : 0;
            }
        } else if (c == u'.' && !afterPoint) {
            afterPoint = true;
            parsed.pieces.push_back({TPatternPiece::DecimalPoint, {}, false});
        } else if (c == u',') {
            // A "," after the point does nothing; a "," is never a piece of its own.
            parsed.grouped = parsed.grouped || !afterPoint;
        } else {
            parsed.pieces.push_back({TPatternPiece::Literal, QString(c), false});
        }
    }
    return parsed;
}

} // namespace

TNumberSeparators LocaleNumberSeparators() {
    const QLocale locale;
    const QString group = locale.groupSeparator();
    const QString decimal = locale.decimalPoint();
    // Only the first character of each locale string is used, with ',' and '.' when the locale
    // gives none.
    return {group.isEmpty() ? QChar(u',') : group[0], decimal.isEmpty() ? QChar(u'.') : decimal[0]};
}

QString FormatWholeNumber(const QString& pattern, long long value, const TNumberSeparators& separators) {
    if (pattern.isEmpty()) {
        return QString::number(value);
    }
    const QStringList sections = Sections(pattern);
    QString section = sections[0];
    bool sign = value < 0;
    // The negative section carries its own sign text, so no "-" is added.
    if (value < 0 && sections.size() > 1 && !sections[1].isEmpty()) {
        section = sections[1];
        sign = false;
    } else if (value == 0 && sections.size() > 2 && !sections[2].isEmpty()) {
        section = sections[2];
    }
    const TParsedPattern parsed = Parse(section);

    const unsigned long long magnitude =
        value < 0 ? 0ULL - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
    // Zero yields no digits, so only required "0" placeholders show it: "#,##0" shows "0", "#"
    // shows nothing.
    QString digits = magnitude == 0 ? QString() : QString::number(magnitude);
    while (digits.size() < parsed.requiredIntegerDigits) {
        digits.prepend(u'0');
    }
    // Digits fill the integer placeholders from the right; the first placeholder takes any surplus.
    const qsizetype surplus = std::max<qsizetype>(0, digits.size() - parsed.integerDigits);
    qsizetype nextDigit = 0;
    int placeholder = 0;
    QString out;
    const auto emitDigits = [&](qsizetype count) {
        for (qsizetype n = 0; n < count; ++n, ++nextDigit) {
            // The "-" goes directly before the first digit, after any leading literal.
            if (sign) {
                out += u'-';
                sign = false;
            }
            out += digits[nextDigit];
            const qsizetype fromRight = digits.size() - 1 - nextDigit;
            // Groups are counted from the right end of the whole digit string, wherever the ","
            // stood in the pattern.
            if (parsed.grouped && fromRight > 0 && fromRight % 3 == 0) {
                out += separators.group;
            }
        }
    };
    for (const TPatternPiece& piece : parsed.pieces) {
        switch (piece.kind) {
        case TPatternPiece::Literal:
            out += piece.text;
            break;
        case TPatternPiece::IntegerDigit: {
            // How many placeholders, this one included, stand to its right.
            const int positionsLeft = parsed.integerDigits - placeholder;
            const qsizetype covered = digits.size() - nextDigit;
            // For "#,##0" and 1234567 there are four placeholders and a surplus of 3. The first
            // placeholder writes "1,234," and each of the other three writes one digit, giving
            // "1,234,567".
            emitDigits((covered >= positionsLeft ? 1 : 0) + (placeholder == 0 ? surplus : 0));
            ++placeholder;
            break;
        }
        case TPatternPiece::DecimalPoint:
            emitDigits(digits.size() - nextDigit);
            // The decimal separator appears only when a "0" follows the point, so "#.##" shows no
            // point.
            if (parsed.requiredDecimals) {
                out += separators.decimal;
            }
            break;
        case TPatternPiece::DecimalDigit:
            out += piece.zero ? QStringLiteral("0") : QString();
            break;
        }
    }
    // This writes any digits still left, for example after literals when the section has no
    // placeholders: "x" with 5 gives "x5".
    emitDigits(digits.size() - nextDigit);
    return out;
}

} // namespace quarn
