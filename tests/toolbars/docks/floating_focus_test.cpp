// A floating toolbar never takes the keyboard: after a press on it, a drag by its caption or a click on one
// of its buttons, the form it belongs to is the active window and what is typed reaches the form's input
// line. Offscreen for the rules, under Xvfb with openbox for what a window manager makes of them.
#include "TTKFakeSettings.h"
#include "support/RunEvents.h"
#include "support/WindowManagerSession.h"
#include "toolbars/docks/TTKCustomToolbar.h"
#include "toolbars/docks/TTKDock.h"
#include "toolbars/docks/TTKFloatingWindowParent.h"
#include "toolbars/docks/TTKToolbarView.h"
#include "toolbars/items/TTKItemViewer.h"
#include "toolbars/items/TTKItems.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QScreen>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QWindow>
#include <QtTest/QTest>
#include <gtest/gtest.h>
#include <memory>

namespace quarn {
namespace {

using test::RunEventsUntil;
using test::Xdotool;

// A form with a top dock over its input line and a toolbar "Befehle" of two buttons in the dock.
class ToolbarForm {
public:
    ToolbarForm() {
        form->setObjectName(QStringLiteral("Hauptfenster"));
        form->setWindowTitle(QStringLiteral("Quarn"));
        form->setGeometry(60, 60, 640, 420);
        dock = new TTKDock(form.get(), dpTop);
        dock->setObjectName(QStringLiteral("TKDock1"));
        input = new QTextEdit(form.get());
        auto* layout = new QVBoxLayout(form.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(dock);
        layout->addWidget(input, 1);
        toolbar = new TTKToolbar(form.get());
        toolbar->setObjectName(QStringLiteral("ToolBar"));
        toolbar->SetCaption(QStringLiteral("Befehle"));
        toolbar->SetHideWhenInactive(false);
        toolbar->SetCloseButton(false);
        button = toolbar->Items()->AddNew<TTKItem>(QStringLiteral("Verbinden"));
        button->OnClick = [this](TTKCustomItem*) { ++clicks; };
        toolbar->Items()->AddNew<TTKItem>(QStringLiteral("Trennen"));
        toolbar->SetParent(dock);
        form->show();
    }

    // Floats the toolbar at `at` from the form's corner, once the form is shown and active.
    TTKFloatingWindowParent& Float(QPoint at) {
        EXPECT_TRUE(Activate(form.get()));
        toolbar->SetFloatingPosition(form->pos() + at);
        toolbar->SetFloating(true);
        TTKFloatingWindowParent* floating = toolbar->FloatParent();
        EXPECT_NE(floating, nullptr);
        EXPECT_TRUE(RunEventsUntil([floating] {
            return floating->isVisible() && floating->windowHandle() && floating->windowHandle()->isExposed();
        }));
        return *floating;
    }

    // Waits until `window` is the active window as the windowing system reports it.
    static bool Active(QWidget* window) {
        return RunEventsUntil([window] { return QApplication::activeWindow() == window; });
    }

    // Activates the shown `window` once the window manager has mapped it, and waits for the activation.
    static bool Activate(QWidget* window) {
        if (!RunEventsUntil(
                [window] { return window->windowHandle() && window->windowHandle()->isExposed(); })) {
            return false;
        }
        window->activateWindow();
        return Active(window);
    }

    QPoint ButtonCentre() const {
        const TTKItemViewer* viewer = toolbar->View()->FindViewer(button);
        return toolbar->mapToGlobal(viewer->BoundsRect().center());
    }

    std::unique_ptr<QWidget> form = std::make_unique<QWidget>();
    TTKDock* dock = nullptr;
    QTextEdit* input = nullptr;
    TTKToolbar* toolbar = nullptr;
    TTKItem* button = nullptr;
    int clicks = 0;
};

class FloatingFocus : public ::testing::Test {
protected:
    test::ScopedFakeSettings settings;
};

TEST_F(FloatingFocus, APressOnTheFloatingFormActivatesItsFormOnlyWithActivateParent) {
    for (const bool activateParent : {true, false}) {
        SCOPED_TRACE(activateParent);
        ToolbarForm stand;
        stand.toolbar->SetActivateParent(activateParent);
        stand.toolbar->SetResizable(false);
        TTKFloatingWindowParent& floating = stand.Float(QPoint(300, 200));
        EXPECT_TRUE(floating.windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
        QWidget other;
        other.setGeometry(700, 400, 100, 100);
        other.show();
        ASSERT_TRUE(ToolbarForm::Activate(&other));

        // A press on the bottom border, which starts nothing of its own.
        const QPoint border(1, floating.height() - 2);
        ASSERT_EQ(floating.HitTest(border), htClient);
        QTest::mousePress(floating.windowHandle(), Qt::LeftButton, {}, border);
        QTest::mouseRelease(floating.windowHandle(), Qt::LeftButton, {}, border);
        QApplication::processEvents();
        EXPECT_EQ(QApplication::activeWindow(), activateParent ? stand.form.get() : &other);
    }
}

// Under a window manager: the drag by the caption, then a click on a button; after each the form stays the
// active window and typing reaches its input line.
TEST_F(FloatingFocus, UnderOpenboxKeysReachTheInputAfterTheToolbarWasMovedAndUsed) {
    QUARN_UNDER_WINDOW_MANAGER();
    ToolbarForm stand;
    TTKFloatingWindowParent& floating = stand.Float(QPoint(300, 200));
    stand.input->setFocus();
    ASSERT_TRUE(ToolbarForm::Active(stand.form.get())) << "showing the floating toolbar took the activation";

    const QPoint grip = floating.mapToGlobal(floating.CaptionRect().center());
    const QPoint before = floating.pos();
    ASSERT_TRUE(
        Xdotool({"mousemove", QString::number(grip.x()), QString::number(grip.y()), "mousedown", "1",
                 "mousemove", QString::number(grip.x() + 30), QString::number(grip.y() + 20), "mousemove",
                 QString::number(grip.x() + 60), QString::number(grip.y() + 40), "mouseup", "1"}));
    ASSERT_TRUE(RunEventsUntil([&] {
        return stand.toolbar->Floating() && stand.toolbar->FloatParent()->pos() != before;
    })) << "the drag did not move the toolbar";
    ASSERT_TRUE(Xdotool({"type", "--delay", "20", "abc"}));
    EXPECT_TRUE(RunEventsUntil([&] { return stand.input->toPlainText() == "abc"; }))
        << "typed after the move: \"" << stand.input->toPlainText().toStdString() << "\"";
    EXPECT_EQ(QApplication::activeWindow(), stand.form.get());

    const QPoint centre = stand.ButtonCentre();
    ASSERT_TRUE(
        Xdotool({"mousemove", QString::number(centre.x()), QString::number(centre.y()), "click", "1"}));
    ASSERT_TRUE(RunEventsUntil([&] { return stand.clicks == 1; })) << "the button was not clicked";
    ASSERT_TRUE(Xdotool({"type", "--delay", "20", "de"}));
    EXPECT_TRUE(RunEventsUntil([&] { return stand.input->toPlainText() == "abcde"; }))
        << "typed after the click: \"" << stand.input->toPlainText().toStdString() << "\"";
    EXPECT_EQ(QApplication::activeWindow(), stand.form.get());

    ASSERT_TRUE(QDir().mkpath(QUARN_BINARY_DIR "/tests/screenshots"));
    EXPECT_TRUE(QGuiApplication::primaryScreen()->grabWindow(0).save(
        QStringLiteral(QUARN_BINARY_DIR "/tests/screenshots/floating-toolbar-openbox.png")));
}

// Under a window manager, with another window active: a press on the floating toolbar brings its form
// forward with ActivateParent, and leaves the other window active without it.
TEST_F(FloatingFocus, UnderOpenboxAPressActivatesTheFormOnlyWithActivateParent) {
    QUARN_UNDER_WINDOW_MANAGER();
    for (const bool activateParent : {true, false}) {
        SCOPED_TRACE(activateParent);
        ToolbarForm stand;
        stand.toolbar->SetActivateParent(activateParent);
        TTKFloatingWindowParent& floating = stand.Float(QPoint(300, 200));
        QWidget other;
        other.setWindowTitle(QStringLiteral("Anderes Fenster"));
        other.setGeometry(760, 500, 200, 150);
        auto* otherInput = new QLineEdit(&other);
        other.show();
        ASSERT_TRUE(ToolbarForm::Activate(&other));
        otherInput->setFocus();

        const QPoint grip = floating.mapToGlobal(floating.CaptionRect().center());
        ASSERT_TRUE(
            Xdotool({"mousemove", QString::number(grip.x()), QString::number(grip.y()), "click", "1"}));
        EXPECT_TRUE(ToolbarForm::Active(activateParent ? stand.form.get() : &other));
        // Typing goes where the activation is, never to the toolbar.
        ASSERT_TRUE(Xdotool({"type", "x"}));
        EXPECT_TRUE(RunEventsUntil(
            [&] { return !stand.input->toPlainText().isEmpty() || !otherInput->text().isEmpty(); }));
        EXPECT_EQ(stand.input->toPlainText(), activateParent ? "x" : "");
        EXPECT_EQ(otherInput->text(), activateParent ? "" : "x");
    }
}

} // namespace
} // namespace quarn
