/*
 * Takes a hosted control and all its descendant widgets out of TAB navigation, and puts them back.
 * Taking strips the TabFocus bit from each widget that has it and stores the former policy in a
 * dynamic property. Putting back restores only widgets carrying that property and then clears it.
 * A second take leaves stored policies untouched, because those widgets no longer have the bit.
 */
#include "toolbars/docks/TTKTabOrder.h"

#include <QVariant>
#include <QWidget>

namespace quarn {

namespace {

// The policy a widget had before its control was hosted.
constexpr char kPolicyBeforeHosting[] = "quarnPolicyBeforeHosting";

// findChildren searches recursively by default, so grandchildren are included as well.
template <typename F> void ForControlAndChildren(QWidget& control, F&& apply) {
    apply(control);
    for (QWidget* child : control.findChildren<QWidget*>())
        apply(*child);
}

} // namespace

void TakeOutOfTabOrder(QWidget& control) {
    ForControlAndChildren(control, [](QWidget& widget) {
        const Qt::FocusPolicy policy = widget.focusPolicy();
        if ((policy & Qt::TabFocus) == 0)
            return;
        widget.setProperty(kPolicyBeforeHosting, static_cast<int>(policy));
        widget.setFocusPolicy(static_cast<Qt::FocusPolicy>(policy & ~Qt::TabFocus));
    });
}

void PutBackInTabOrder(QWidget& control) {
    ForControlAndChildren(control, [](QWidget& widget) {
        // A widget without the property was never changed by TakeOutOfTabOrder and keeps whatever
        // policy it has now.
        const QVariant before = widget.property(kPolicyBeforeHosting);
        if (!before.isValid())
            return;
        widget.setFocusPolicy(static_cast<Qt::FocusPolicy>(before.toInt()));
        widget.setProperty(kPolicyBeforeHosting, QVariant());
    });
}

} // namespace quarn
