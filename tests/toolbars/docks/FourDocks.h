/*
 * Lays out the four docks and a grey work area on a caller's form: the top dock, then a row of
 * left dock, work area and right dock, then the bottom dock. The form parents every widget made
 * here, and the returned struct only points at them.
 */
#pragma once

#include "toolbars/docks/TTKDock.h"

#include <QBoxLayout>
#include <QPalette>
#include <QWidget>

namespace quarn::test {

// Four docks around a grey work area, laid out as a main window has them.
struct FourDocks {
    TTKDock* top;
    TTKDock* left;
    TTKDock* right;
    TTKDock* bottom;
    QWidget* work;
};

inline FourDocks BuildFourDocks(QWidget& form) {
    auto* outer = new QVBoxLayout(&form);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    FourDocks docks{new TTKDock(&form, dpTop), new TTKDock(&form, dpLeft), new TTKDock(&form, dpRight),
                    new TTKDock(&form, dpBottom), new QWidget(&form)};
    docks.work->setAutoFillBackground(true);
    docks.work->setPalette(QPalette(QColor(0x80, 0x80, 0x80)));
    auto* middle = new QHBoxLayout;
    middle->setSpacing(0);
    middle->addWidget(docks.left);
    // Stretch 1 gives the work area all the width the side docks leave.
    middle->addWidget(docks.work, 1);
    middle->addWidget(docks.right);
    outer->addWidget(docks.top);
    outer->addLayout(middle, 1);
    outer->addWidget(docks.bottom);
    docks.bottom->SetBoundLines(blTop);
    return docks;
}

} // namespace quarn::test
