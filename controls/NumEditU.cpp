/*
 * Keeps a line edit's text a whole number at every step. Each key, paste or cut is first tried on
 * the text it would leave, which the ProspectiveText functions build from a TEditText snapshot,
 * and it goes through only if AcceptableNumberText allows that text. A validator applies the same
 * rule to changes that no key handler sees. SetValue records shownValue_ and shows it in
 * formatString_'s pattern, so Value can read that formatted text back even though it is no plain
 * number.
 */
#include "controls/NumEditU.h"

#include "controls/WholeNumberFormat.h"
#include "foundation/DlgMessageU.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QValidator>
#include <functional>
#include <limits>

namespace quarn {

namespace {

// The text with the selection removed, e.g. "1234" with start 1 and length 2 gives "14".
QString WithoutSelection(const TEditText& edit) {
    return edit.text.left(edit.selectionStart) + edit.text.mid(edit.selectionStart + edit.selectionLength);
}

// Catches what no key passes through (the context menu's paste, a drop) with the keys' own rule; the
// value in its pattern's form is acceptable too.
class TNumberValidator : public QValidator {
public:
    TNumberValidator(TNumberKind kind, std::function<bool(const QString&)> isShownValue, QObject* parent)
        : QValidator(parent), kind_(kind), isShownValue_(std::move(isShownValue)) {}
    State validate(QString& input, int&) const override {
        return AcceptableNumberText(input, kind_) || isShownValue_(input) ? Acceptable : Invalid;
    }

private:
    TNumberKind kind_;
    std::function<bool(const QString&)> isShownValue_;
};

} // namespace

std::optional<int> NumberTextValue(const QString& text, TNumberKind kind) {
    qsizetype digitsFrom = 0;
    // Only Integer skips a leading sign; for Cardinal a "+" reaches the digit loop and is rejected
    // there.
    if (kind == TNumberKind::Integer && !text.isEmpty() && (text[0] == u'-' || text[0] == u'+')) {
        digitsFrom = 1;
    }
    // Empty text or a lone sign has no digits and so no number.
    if (digitsFrom == text.size()) {
        return std::nullopt;
    }
    long long value = 0;
    for (qsizetype i = digitsFrom; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9') {
            return std::nullopt;
        }
        value = value * 10 + (c - u'0');
        // Stopping just above INT_MAX + 1 keeps long digit strings from overflowing long long and
        // still admits "-2147483648", whose magnitude is INT_MAX + 1; the positive form of that
        // number is rejected by the range check below.
        if (value > static_cast<long long>(std::numeric_limits<int>::max()) + 1) {
            return std::nullopt;
        }
    }
    if (digitsFrom == 1 && text[0] == u'-') {
        value = -value;
    }
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) {
        return std::nullopt;
    }
    return static_cast<int>(value);
}

bool AcceptableNumberText(const QString& text, TNumberKind kind) {
    if (text.isEmpty()) {
        return true;
    }
    if (kind == TNumberKind::Integer && (text == u"-" || text == u"+")) {
        return true;
    }
    return NumberTextValue(text, kind).has_value();
}

std::optional<QString> ProspectiveTextForChar(const TEditText& edit, QChar typed, TNumberKind kind) {
    const bool sign = typed == u'-' || typed == u'+';
    if (!typed.isDigit() && !(sign && kind == TNumberKind::Integer)) {
        return std::nullopt;
    }
    // isDigit also accepts digits of other scripts; only ASCII 0 to 9 can be parsed by
    // NumberTextValue.
    if (typed.isDigit() && (typed.unicode() < u'0' || typed.unicode() > u'9')) {
        return std::nullopt;
    }
    return ProspectiveTextForInsert(edit, QString(typed));
}

QString ProspectiveTextForBackspace(const TEditText& edit) {
    if (edit.selectionLength > 0) {
        return WithoutSelection(edit);
    }
    // Backspace with the caret at the start removes nothing.
    if (edit.caret <= 0) {
        return edit.text;
    }
    return edit.text.left(edit.caret - 1) + edit.text.mid(edit.caret);
}

QString ProspectiveTextForDelete(const TEditText& edit) {
    if (edit.selectionLength > 0) {
        return WithoutSelection(edit);
    }
    // With the caret at the end, mid past the text gives an empty string, so the text stays as it
    // is.
    return edit.text.left(edit.caret) + edit.text.mid(edit.caret + 1);
}

QString ProspectiveTextForInsert(const TEditText& edit, const QString& inserted) {
    if (edit.selectionLength > 0) {
        return edit.text.left(edit.selectionStart) + inserted +
               edit.text.mid(edit.selectionStart + edit.selectionLength);
    }
    return edit.text.left(edit.caret) + inserted + edit.text.mid(edit.caret);
}

TIntegerEdit::TIntegerEdit(TNumberKind kind, QWidget* parent) : QLineEdit(parent), kind_(kind) {
    // The validator is parented to the edit, and its lambda reads this edit's shownValue_ and
    // format at each check.
    setValidator(new TNumberValidator(
        kind_, [this](const QString& text) { return IsShownValueText(text); }, this));
}

TEditText TIntegerEdit::EditText() const {
    TEditText edit;
    edit.text = text();
    edit.caret = cursorPosition();
    if (hasSelectedText()) {
        edit.selectionStart = selectionStart();
        // The caret may sit at either end of the selection, so start and length come from the
        // selection and not from the caret.
        edit.selectionLength = static_cast<int>(selectedText().size());
    } else {
        edit.selectionStart = edit.caret;
    }
    return edit;
}

int TIntegerEdit::Value() const {
    if (text().isEmpty()) {
        return 0;
    }
    if (const std::optional<int> number = NumberTextValue(text(), kind_)) {
        return *number;
    }
    // Text that is not a plain number is either the formatted shown value, which gives
    // shownValue_, or anything else, which gives minValue_.
    return IsShownValueText(text()) ? *shownValue_ : minValue_;
}

QString TIntegerEdit::Formatted(int value) const {
    return FormatWholeNumber(formatString_, value, LocaleNumberSeparators());
}

bool TIntegerEdit::IsShownValueText(const QString& text) const {
    // Empty text never counts as the shown value, even if the pattern formats the value as empty
    // text.
    return shownValue_.has_value() && !text.isEmpty() && text == Formatted(*shownValue_);
}

int TIntegerEdit::Bounded(int value) const {
    // Without validate_, values pass unclamped. The maximum is applied last, so it wins when min
    // exceeds max: with min 10 and max 5, a value of 7 becomes 10 and then 5.
    if (!validate_) {
        return value;
    }
    if (value < minValue_) {
        value = minValue_;
    }
    if (value > maxValue_) {
        value = maxValue_;
    }
    return value;
}

void TIntegerEdit::SetValue(int value) {
    shownValue_ = Bounded(value);
    setText(Formatted(*shownValue_));
}

void TIntegerEdit::SetMinValue(int value) {
    // A Cardinal edit raises negative bounds to 0, e.g. -5 becomes 0.
    minValue_ = kind_ == TNumberKind::Cardinal ? std::max(value, 0) : value;
}

void TIntegerEdit::SetMaxValue(int value) {
    maxValue_ = kind_ == TNumberKind::Cardinal ? std::max(value, 0) : value;
}

void TIntegerEdit::SetValidate(bool validate) {
    validate_ = validate;
    // Re-showing the value applies the new clamping rule at once.
    SetValue(Value());
}

void TIntegerEdit::SetFormatString(const QString& format) {
    // Read under the old pattern: the text may be the value in its form.
    const int value = Value();
    formatString_ = format;
    // Shows the same value again in the new pattern.
    SetValue(value);
}

void TIntegerEdit::Paste() {
    const QString pasted = QApplication::clipboard()->text();
    if (pasted.isEmpty()) {
        // An empty clipboard changes nothing and only shows a message.
        TDlgMessage::Run(Tr("Information"), Tr("No text on the Clipboard"), mbOK, this);
        return;
    }
    // The whole clipboard text is checked at the caret over the selection; a rejected paste is
    // dropped without notice.
    if (AcceptableNumberText(ProspectiveTextForInsert(EditText(), pasted), kind_)) {
        insert(pasted);
    }
}

void TIntegerEdit::keyPressEvent(QKeyEvent* event) {
    // Copy never changes the text, so it needs no check.
    if (event->matches(QKeySequence::Copy)) {
        copy();
        event->accept();
        return;
    }
    if (event->matches(QKeySequence::Paste)) {
        event->accept();
        Paste();
        return;
    }
    if (event->matches(QKeySequence::Cut)) {
        event->accept();
        // Cut runs only when there is a selection and only if the text left behind is acceptable.
        if (hasSelectedText() && AcceptableNumberText(ProspectiveTextForDelete(EditText()), kind_)) {
            cut();
        }
        return;
    }
    if (event->key() == Qt::Key_Delete) {
        if (AcceptableNumberText(ProspectiveTextForDelete(EditText()), kind_)) {
            QLineEdit::keyPressEvent(event);
        } else {
            // A rejected key is still accepted, so it goes no further to the parent widget.
            event->accept();
        }
        return;
    }
    if (event->key() == Qt::Key_Backspace) {
        if (AcceptableNumberText(ProspectiveTextForBackspace(EditText()), kind_)) {
            QLineEdit::keyPressEvent(event);
        } else {
            event->accept();
        }
        return;
    }
    const QString typed = event->text();
    // Printable text typed with Ctrl or Meta is a shortcut; it is not checked here but is passed
    // to QLineEdit at the end.
    const bool printable = typed.size() == 1 && typed[0].isPrint() &&
                           !(event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier));
    if (printable) {
        const std::optional<QString> prospective = ProspectiveTextForChar(EditText(), typed[0], kind_);
        if (prospective && AcceptableNumberText(*prospective, kind_)) {
            QLineEdit::keyPressEvent(event);
        } else {
            event->accept();
        }
        return;
    }
    // Navigation and other non-printing keys never change the text and go straight to QLineEdit.
    QLineEdit::keyPressEvent(event);
}

void TIntegerEdit::focusOutEvent(QFocusEvent* event) {
    // The value shown again first, so that whoever hears of the leaving reads the clamped number. A
    // pop-up (the context menu) or another window taking the focus is no leaving: the menu's Copy, Cut
    // and Delete act on the selection, which setting the text would drop.
    const Qt::FocusReason reason = event->reason();
    if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason) {
        SetValue(Value());
    }
    QLineEdit::focusOutEvent(event);
}

} // namespace quarn
