#pragma once

#include "DragFakeWindow.h"
#include "TTKFakeSettings.h"
#include "toolbars/docks/TTKDock.h"

#include <QApplication>
#include <QBoxLayout>
#include <QWidget>
#include <memory>

namespace quarn::test {

// A shown form with the main window's four docks ("TKDock1" top, "TKDock2" left, "TKDock3" right,
// "TKDock4" bottom) around an empty centre, on a screen of 1024 x 768 whose work area is 1024 x 740.
class DragTestForm {
public:
    DragTestForm() : form(std::make_unique<QWidget>()) {
        form->setObjectName(QStringLiteral("Hauptfenster"));
        form->setGeometry(0, 0, 800, 600);
        top = new TTKDock(form.get(), dpTop);
        left = new TTKDock(form.get(), dpLeft);
        right = new TTKDock(form.get(), dpRight);
        bottom = new TTKDock(form.get(), dpBottom);
        top->setObjectName(QStringLiteral("TKDock1"));
        left->setObjectName(QStringLiteral("TKDock2"));
        right->setObjectName(QStringLiteral("TKDock3"));
        bottom->setObjectName(QStringLiteral("TKDock4"));
        auto* column = new QVBoxLayout(form.get());
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        auto* middle = new QHBoxLayout;
        middle->setSpacing(0);
        centre = new QWidget(form.get());
        middle->addWidget(left);
        middle->addWidget(centre, 1);
        middle->addWidget(right);
        column->addWidget(top);
        column->addLayout(middle, 1);
        column->addWidget(bottom);
        form->show();
    }

    // A window of `content` docked in `dock` at `row` and `pos`.
    DragFakeWindow* Docked(TTKDock* dock, const QString& name, QSize content, int row, int pos) {
        auto* window = new DragFakeWindow(form.get(), name, content);
        window->SetDockRow(row);
        window->SetDockPos(pos);
        window->SetParent(dock);
        window->show();
        // The form lays its docks out anew, as it does before the user can press the mouse.
        QApplication::processEvents();
        return window;
    }

    // A window of `content` floating at `at`.
    DragFakeWindow* Floating(const QString& name, QSize content, QPoint at) {
        auto* window = new DragFakeWindow(form.get(), name, content);
        window->SetFloatingPosition(at);
        window->SetFloating(true);
        window->show();
        QApplication::processEvents();
        return window;
    }

    ScopedFakeSettings settings;
    std::unique_ptr<QWidget> form;
    TTKDock* top = nullptr;
    TTKDock* left = nullptr;
    TTKDock* right = nullptr;
    TTKDock* bottom = nullptr;
    QWidget* centre = nullptr;
};

} // namespace quarn::test
