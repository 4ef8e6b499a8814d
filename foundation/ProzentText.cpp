#include "foundation/ProzentText.h"

#include "foundation/LanguageU.h"

#include <QLocale>

namespace quarn {

QString ProzentText(double percent) {
    const QLocale locale(QString::fromStdString(CurrentLanguage()).toLower());
    const QString number = locale.toString(percent, 'f', 1);
    // English writes the sign straight after the number; German and the other languages set a space.
    if (locale.language() == QLocale::English) {
        return number + '%';
    }
    return number + QStringLiteral(" %");
}

} // namespace quarn
