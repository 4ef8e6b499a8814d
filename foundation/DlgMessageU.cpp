/*
 * Builds and runs the program's modal message box. The constructor makes one button for each
 * requested bit, in the table's order, then picks the default and cancel buttons from the buttons
 * actually made. Arrange then sizes the form around the label text and the button row. Run shows a
 * box and returns the result of the button pressed, while reject and keyPressEvent route the
 * frame's close button and Escape. MeldenBeimStart and MeldenVorDemEnde report a failure on
 * standard error and, when there is a screen, also in a box.
 */
#include "foundation/DlgMessageU.h"

#include "foundation/ProgramGlobals.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <algorithm>
#include <array>
#include <cstdio>

namespace quarn {
namespace {

// One table row holds a button's bit, its untranslated caption and the modal result its click
// gives.
struct ButtonKind {
    std::uint32_t bit;
    const char* caption;
    int result;
};

// The table's order is the order the buttons are shown in, left to right.
constexpr std::array<ButtonKind, 9> kButtonKinds = {{
    {mbYes, QT_TRANSLATE_NOOP("TDlgMessage", "&Ja"), mrYes},
    {mbNo, QT_TRANSLATE_NOOP("TDlgMessage", "&Nein"), mrNo},
    {mbOK, QT_TRANSLATE_NOOP("TDlgMessage", "&Ok"), mrOk},
    {mbCancel, QT_TRANSLATE_NOOP("TDlgMessage", "Abbrechen"), mrCancel},
    {mbAbort, QT_TRANSLATE_NOOP("TDlgMessage", "Abbruch"), mrAbort},
    {mbRetry, QT_TRANSLATE_NOOP("TDlgMessage", "&Wiederholen"), mrRetry},
    {mbIgnore, QT_TRANSLATE_NOOP("TDlgMessage", "&Ignorieren"), mrIgnore},
    {mbAll, QT_TRANSLATE_NOOP("TDlgMessage", "&Alle"), mrAll},
    {mbHelp, QT_TRANSLATE_NOOP("TDlgMessage", "&Hilfe"), mrNone},
}};

// The form's measures: client area 289 x 129, text panel 99 high with a 241 x 73 label, button row 30
// high; buttons 79 x 23, 85 apart.
constexpr int kClientWidth = 289;
constexpr int kTextPanelHeight = 99;
constexpr int kLabelWidth = 241;
constexpr int kLabelHeight = 73;
constexpr int kButtonPanelHeight = 30;
constexpr int kButtonWidth = 79;
constexpr int kButtonHeight = 23;
constexpr int kButtonPitch = 85;
constexpr int kRowMargin = 12;

} // namespace

TDlgMessage::TDlgMessage(const QString& caption, const QString& text, std::uint32_t buttons, QWidget* owner)
    : QDialog(owner), panel1_(new QWidget(this)), panel2_(new QWidget(this)), label_(new QLabel(panel1_)) {
    setWindowTitle(caption);
    setModal(true);
    label_->setObjectName("Label1");
    panel1_->setObjectName("Panel1");
    panel2_->setObjectName("Panel2");
    // Texts may come from remote stations: never interpret them as mark-up.
    label_->setTextFormat(Qt::PlainText);
    label_->setWordWrap(true);
    label_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label_->setText(text);

    for (const ButtonKind& kind : kButtonKinds) {
        if ((buttons & kind.bit) == 0) {
            continue;
        }
        // The captions are marked as source texts in the table and translated here, when the box
        // is made.
        auto* button = new QPushButton(Tr(kind.caption), panel2_);
        // With auto-default on, whichever button has the focus takes Enter.
        button->setAutoDefault(true);
        const int result = kind.result;
        // Hilfe carries mrNone and gets no click handler, so it never closes the box.
        if (result != mrNone) {
            connect(button, &QPushButton::clicked, this, [this, result] { done(result); });
        }
        // buttons_ and bits_ grow together, so the same index holds a button and its bit;
        // ShownButton relies on this.
        buttons_.push_back(button);
        bits_.push_back(kind.bit);
    }

    // Only buttons actually shown can be the default or the cancel button.
    if ((buttons & mbDefaultNo) != 0) {
        defaultButton_ = ShownButton(mbNo);
    }
    // Once mbDefaultNo has found No, this loop stops at once. Otherwise the first of OK, Yes and
    // Retry that is shown becomes the default.
    for (std::uint32_t bit : {mbOK, mbYes, mbRetry}) {
        if (defaultButton_ != nullptr || (defaultButton_ = ShownButton(bit)) != nullptr) {
            break;
        }
    }
    // Example: mbAbort | mbIgnore shows neither OK, Yes nor Retry, so Abort, the first button that
    // is not Hilfe, becomes the default. A box with only Hilfe gets no default.
    if (defaultButton_ == nullptr) {
        const auto closing =
            std::find_if(bits_.begin(), bits_.end(), [](std::uint32_t bit) { return bit != mbHelp; });
        if (closing != bits_.end()) {
            defaultButton_ = buttons_[static_cast<std::size_t>(closing - bits_.begin())];
        }
    }
    // Example: mbYes | mbNo has no Cancel, so No answers Escape.
    for (std::uint32_t bit : {mbCancel, mbNo, mbOK, mbAbort}) {
        if ((cancelButton_ = ShownButton(bit)) != nullptr) {
            break;
        }
    }
    if (defaultButton_ != nullptr) {
        defaultButton_->setDefault(true);
        defaultButton_->setFocus();
    }
    Arrange();
}

QPushButton* TDlgMessage::ShownButton(std::uint32_t bit) const {
    const auto found = std::find(bits_.begin(), bits_.end(), bit);
    return found == bits_.end() ? nullptr : buttons_[static_cast<std::size_t>(found - bits_.begin())];
}

void TDlgMessage::Arrange() {
    const int count = static_cast<int>(buttons_.size());
    // Buttons are 79 wide and 85 apart, so a row of n buttons is n*85-6 wide; three give 249.
    const int rowWidth = count * kButtonPitch - 6;
    // The form grows only past 289. Three buttons need 249 + 24 = 273 and keep 289, while four
    // need 334 + 24 = 358.
    const int width = std::max(kClientWidth, rowWidth + 2 * kRowMargin);
    // The label keeps its 24-pixel margins at the sides, so a form 289 wide gives a label of 241
    // and one 358 wide gives 310.
    const int labelWidth = width - (kClientWidth - kLabelWidth);
    // Text taller than 73 makes the label and its panel grow by the same amount, and the 13-pixel
    // margins above and below stay.
    const int labelHeight = std::max(kLabelHeight, label_->heightForWidth(labelWidth));
    const int textPanelHeight = labelHeight + (kTextPanelHeight - kLabelHeight);

    panel1_->setGeometry(0, 0, width, textPanelHeight);
    label_->setGeometry((kClientWidth - kLabelWidth) / 2, (kTextPanelHeight - kLabelHeight) / 2, labelWidth,
                        labelHeight);
    panel2_->setGeometry(0, textPanelHeight, width, kButtonPanelHeight);
    // The row is centred: four buttons in a form 358 wide start at 179 - 167 = 12.
    const int first = width / 2 - rowWidth / 2;
    for (int i = 0; i < count; ++i) {
        buttons_[static_cast<std::size_t>(i)]->setGeometry(first + i * kButtonPitch, 0, kButtonWidth,
                                                           kButtonHeight);
    }
    setFixedSize(width, textPanelHeight + kButtonPanelHeight);
}

int TDlgMessage::Run(const QString& caption, const QString& text, std::uint32_t buttons, QWidget* owner) {
    // The dialog lives on the stack and is destroyed when exec returns.
    TDlgMessage dialog(caption, text, buttons, owner != nullptr ? owner : QApplication::activeWindow());
    return dialog.exec();
}

void TDlgMessage::reject() {
    // The frame's close button, and any other reject, ends with mrCancel whatever buttons are
    // shown.
    done(mrCancel);
}

void TDlgMessage::keyPressEvent(QKeyEvent* event) {
    // Escape is handled here rather than by QDialog's reject, so it gives the cancel button's
    // result. Without a cancel button it is swallowed.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        if (cancelButton_ != nullptr) {
            cancelButton_->click();
        }
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void MeldenBeimStart(const QString& caption, const QString& text, QWidget* owner) {
    // The text is written before any box appears, so it is on record even when nobody answers the
    // box.
    std::fprintf(stderr, "Quarn: %s\n", text.toUtf8().constData());
    if (!HeadlessPlatform()) {
        TDlgMessage::Run(caption, text, mbOK, owner);
    }
}

void MeldenVorDemEnde(const QString& caption, const QString& text, QWidget* owner) {
    MeldenBeimStart(caption, text, owner);
}

} // namespace quarn
