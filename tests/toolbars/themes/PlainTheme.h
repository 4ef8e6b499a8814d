#pragma once

#include "toolbars/themes/TTKXDefaultTheme.h"
#include "toolbars/themes/TTKXNexus.h"

namespace quarn::test {

// The base of the tests' own themes, which record or bend its operations: the Default painter, taken as
// one that does not use the visual styles, so the shared colours stay the classic ones the tests count with.
class TTKXPlainTheme : public TTKXDefaultTheme {
public:
    bool BooleanMetric(int index) const override {
        return index == tbm::UsesVisualStyles ? false : TTKXDefaultTheme::BooleanMetric(index);
    }
};

// Registers a test's theme and makes it current: the nexus starts with the real Default, and the newest
// registration of a name is the one selected by it.
inline void UseTheme(TTKXThemeClass themeClass, const QString& name) {
    RegisterTheme(themeClass, name);
    SelectCurrentTheme(name);
}

} // namespace quarn::test
