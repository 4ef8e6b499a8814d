// The themed status bar as a widget: panel controls, the size grip and its resize, clicks, hints, and
// painting through the current theme.
#include "PlainTheme.h"

#include "controls/ButtonGlyph.h"
#include "support/RunEvents.h"
#include "toolbars/items/TTKCustomImageList.h"
#include "toolbars/items/TTKSettings.h"
#include "toolbars/themes/TTKXNexus.h"
#include "toolbars/themes/TTKXOfficeXPTheme.h"
#include "toolbars/themes/TTKXStatusBar.h"
#include "toolbars/themes/TTKXStatusBarGrip.h"
#include "toolbars/themes/TTKXStripesTheme.h"

#include <QApplication>
#include <QDir>
#include <QHelpEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace quarn {
namespace {

using test::TTKXPlainTheme;

// What the status bar asked the theme, for the theme below.
struct ThemeCall {
    int part = -1; // a status-bar part, or -1 for a caption
    QRect rect;
    int format = 0;
    QString text;
    bool enabled = false;
};

// The list is a function-local static so that it is shared by every RecordingTheme the factory
// makes. Tests clear it before reading it.
std::vector<ThemeCall>& Calls() {
    static std::vector<ThemeCall> calls;
    return calls;
}

// The status-panel margins, mutable so a test can change them and reselect the theme. Inset below
// mirrors the default values, so the two must change together.
TTKXMargins& RecorderMargins() {
    static TTKXMargins margins{1, 3, 1, 1};
    return margins;
}

// The plain theme, noting every status-bar part and caption it paints.
class RecordingTheme : public TTKXPlainTheme {
public:
    TTKXMargins ElementMargins(int elementId) const override {
        // Only status panels take the recorder's margins; every other element keeps the plain
        // theme's.
        return elementId == ElementStatusPanel ? RecorderMargins()
                                               : TTKXPlainTheme::ElementMargins(elementId);
    }
    void DrawStatusBarPart(QPainter& canvas, const QRect& rect, int partKind) override {
        // Each call is recorded first and then passed on, so the bar is still painted normally.
        Calls().push_back({partKind, rect, 0, QString(), true});
        TTKXPlainTheme::DrawStatusBarPart(canvas, rect, partKind);
    }
    void DrawCaption(QPainter& canvas, const QRect& rect, bool rotated, int format, const QString& text,
                     const TTKXItemInfo& itemInfo) override {
        Calls().push_back({-1, rect, format, text, itemInfo.Enabled != 0});
        TTKXPlainTheme::DrawCaption(canvas, rect, rotated, format, text, itemInfo);
    }
};

constexpr const char* kRecorder = "StatusRecorder";

// The main window's eleven panels: captions, hints and sizes.
struct WindowPanel {
    const char* caption;
    const char* hint;
    int size;
};
// The sizes total 636 pixels; the stretching test and the painting test rely on that sum.
constexpr WindowPanel kWindowPanels[] = {
    {"", "", 102},
    {"", "", 135},
    {"", "eff. Baud", 70},
    {"T", "Tries", 27},
    {"U", "Unacked Frames", 27},
    {"F", "Frack [100ms]", 33},
    {"M", "MaxFrame", 22},
    {"S", "ax25-Status", 67},
    {"MYCALL", "Eigenes Rufzeichen", 67},
    {"", "", 19},
    {"", "", 67},
};

void FillWindowPanels(TTKXStatusBar& bar) {
    TTKXStatusPanels& panels = bar.Panels();
    // BeginUpdate and EndUpdate bracket the additions and property changes below.
    panels.BeginUpdate();
    for (const WindowPanel& p : kWindowPanels) {
        TTKXStatusPanel& panel = panels.Add();
        panel.SetCaption(QString::fromUtf8(p.caption));
        panel.SetHint(QString::fromUtf8(p.hint));
        panel.SetSize(p.size);
        // Panels 2 to 8 are centred.
        if (panel.Index() >= 2 && panel.Index() <= 8)
            panel.SetAlignment(TTKXStatusAlignment::Center);
    }
    // Panel 1 is the only one that stretches, up to 270 pixels, and it truncates in the middle of
    // a path. Panels 9 and 10 draw no frame.
    panels.Items(1).SetMaxSize(270);
    panels.Items(1).SetStretchPriority(1);
    panels.Items(1).SetTextTruncation(TTKXTextTruncation::twPathEllipsis);
    panels.Items(7).SetTextTruncation(TTKXTextTruncation::twEndEllipsis);
    panels.Items(9).SetFramed(false);
    panels.Items(10).SetFramed(false);
    panels.EndUpdate();
}

// A window with the bar along its bottom edge, as the main window has it.
class StatusBarTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The theme registry outlives each test, so the recorder is registered only once.
        if (!HasTheme(kRecorder))
            RegisterTheme(&MakeTheme<RecordingTheme>, kRecorder);
        // The margins are reset because one test changes them.
        RecorderMargins() = {1, 3, 1, 1};
        SelectCurrentTheme(kRecorder);
        form.setMinimumSize(200, 100);
        auto* layout = new QVBoxLayout(&form);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        // The stretch factor 1 gives the spare height to `above`, which keeps the bar at the
        // window's bottom edge.
        layout->addWidget(above, 1);
        layout->addWidget(bar);
        form.resize(800, 300);
        form.show();
        // Layout and the first paint run here, then the record is cleared so each test sees only
        // its own calls.
        QApplication::processEvents();
        Calls().clear();
    }
    void TearDown() override {
        // A grip resize must leave neither a mouse grab nor an override cursor behind.
        EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        SelectCurrentTheme("Default");
    }

    static bool HasTheme(const QString& name) {
        for (const QString& known : TTKXNexus::Instance().ThemeNames()) {
            if (known == name)
                return true;
        }
        return false;
    }

    // The control rectangle a framed panel gives with the recorder's margins.
    static QRect Inset(const QRect& rect) { return rect.adjusted(1, 1, -3, -1); }

    std::vector<ThemeCall> PaintCalls() {
        Calls().clear();
        // grab() renders the bar at once, so the returned calls are one full paint.
        bar->grab();
        return Calls();
    }

    void SendMouse(QEvent::Type type, const QPoint& local, Qt::MouseButtons held) {
        // The button is always the left one; `held` supplies the buttons state of the event.
        QMouseEvent event(type, QPointF(local), QPointF(bar->mapToGlobal(local)), Qt::LeftButton, held,
                          Qt::NoModifier);
        QApplication::sendEvent(bar, &event);
    }

    QWidget form;
    // `above` and `bar` become children of `form` through the layout in SetUp, and `form` deletes
    // them.
    QWidget* above = new QWidget;
    TTKXStatusBar* bar = new TTKXStatusBar;
};

std::string InsertError(TTKXStatusPanel& panel, QWidget* control) {
    // Returns the message of EInvalidOperation, or "no error" when SetControl accepts the widget.
    try {
        panel.SetControl(control);
    } catch (const EInvalidOperation& error) {
        return error.what();
    }
    return "no error";
}

TEST_F(StatusBarTest, APanelRefusesTheBarAndItsParentsAsControl) {
    auto* inner = new QWidget(above);
    QWidget outer;
    auto* middle = new QWidget(&outer);
    // This builds the chain outer → middle → bar, so the bar itself and both ancestors are
    // refused.
    bar->setParent(middle);
    TTKXStatusPanel& panel = bar->Panels().Add();
    for (QWidget* own : {static_cast<QWidget*>(bar), middle, &outer})
        EXPECT_EQ(InsertError(panel, own), "Can't insert own parent");
    EXPECT_EQ(panel.Control(), nullptr);
    EXPECT_EQ(InsertError(panel, inner), "no error");
    // An accepted control is reparented to the bar.
    EXPECT_EQ(inner->parentWidget(), bar);
    // Detached, the bar has no owner, so the test deletes it; `inner`, now its child, goes with
    // it.
    bar->setParent(nullptr);
    delete bar;
}

TEST_F(StatusBarTest, AControlGivenToAnotherPanelLeavesTheFirstEmpty) {
    auto* label = new QLabel("x");
    TTKXStatusPanel& first = bar->Panels().Add();
    TTKXStatusPanel& second = bar->Panels().Add();
    second.SetSize(80);
    second.SetFramed(false);
    first.SetControl(label);
    EXPECT_EQ(label->parentWidget(), bar);
    // A framed panel insets its control by the recorder's margins.
    EXPECT_EQ(label->geometry(), Inset(first.Rect()));

    second.SetControl(label);
    EXPECT_EQ(first.Control(), nullptr);
    EXPECT_EQ(second.Control(), label);
    EXPECT_EQ(label->geometry(), second.Rect()) << "not framed: the whole panel";

    // A hidden panel's control is given an empty rectangle.
    second.SetViewPriority(0);
    EXPECT_TRUE(label->geometry().isEmpty());
}

TEST_F(StatusBarTest, ControlsGivenToTheBarGetPanelsAndFreedControlsLeaveThem) {
    bar->Panels().Add();
    auto* progress = new QLabel("50%");
    // InsertControl appends a panel for the control, here after the existing one.
    TTKXStatusPanel& hosting = bar->InsertControl(progress);
    ASSERT_EQ(bar->Panels().Count(), 2);
    EXPECT_EQ(&bar->Panels().Items(1), &hosting);
    EXPECT_EQ(progress->parentWidget(), bar);
    // DisplayName shows the control's object name in brackets, with nothing between them while the
    // name is empty.
    EXPECT_EQ(hosting.DisplayName(), "[  ]");
    progress->setObjectName("Progressbar");
    EXPECT_EQ(hosting.DisplayName(), "[ Progressbar ]");

    // Taken back: its panel goes, the control stays, on top of its siblings.
    auto* sibling = new QLabel(bar);
    sibling->show();
    bar->RemoveControl(progress);
    EXPECT_EQ(bar->Panels().Count(), 1);
    EXPECT_EQ(progress->parentWidget(), bar);
    // The last child of the bar is the topmost of its siblings.
    EXPECT_EQ(bar->children().last(), progress);

    // Freed while in a panel: the panel stays and forgets it.
    TTKXStatusPanel& again = bar->Panels().Items(0);
    again.SetControl(progress);
    // Deleting a control clears it from its panel but leaves the panel in place.
    delete progress;
    EXPECT_EQ(again.Control(), nullptr);
    EXPECT_EQ(bar->Panels().Count(), 1);
}

TEST_F(StatusBarTest, PanelsAreAssignedByCopyAndAControlLeavesTheBarItWasIn) {
    TTKXStatusBar other;
    auto* icon = new QLabel;
    TTKXStatusPanel& source = other.InsertControl(icon);
    source.SetCaption("MYCALL");
    source.SetHint("Eigenes Rufzeichen");
    source.SetSize(67);
    source.SetStretchPriority(3);
    source.SetTextTruncation(TTKXTextTruncation::twEndEllipsis);
    other.Panels().Add().SetViewPriority(40);
    bar->Panels().Add();
    bar->Panels().Add();
    bar->Panels().Add();

    // The bar's three panels are replaced by copies of the other bar's two.
    bar->SetPanels(other.Panels());
    ASSERT_EQ(bar->Panels().Count(), 2);
    const TTKXStatusPanel& copy = bar->Panels().Items(0);
    EXPECT_EQ(copy.Caption(), "MYCALL");
    EXPECT_EQ(copy.Hint(), "Eigenes Rufzeichen");
    EXPECT_EQ(copy.Size(), 67);
    EXPECT_EQ(copy.StretchPriority(), 3);
    EXPECT_EQ(copy.TextTruncation(), TTKXTextTruncation::twEndEllipsis);
    EXPECT_EQ(bar->Panels().Items(1).ViewPriority(), 40);
    EXPECT_EQ(copy.Control(), icon);
    EXPECT_EQ(icon->parentWidget(), bar);
    // The control moves to the copy, and the source panel is left empty.
    EXPECT_EQ(source.Control(), nullptr) << "one panel holds a control at a time";
    EXPECT_EQ(icon->geometry(), Inset(copy.Rect()));
}

TEST_F(StatusBarTest, LaysOutAgainOnResizeAndOnLayoutProperties) {
    FillWindowPanels(*bar);
    TTKXStatusPanels& panels = bar->Panels();
    // At width 800, panel 1 stretches to its maximum of 270.
    EXPECT_EQ(panels.Items(1).Width(), 270);
    EXPECT_TRUE(panels.Items(10).Shown());

    form.resize(560, 300);
    QApplication::processEvents();
    ASSERT_EQ(bar->width(), 560);
    // At width 560, panel 1 is back at its size of 135 and the last panel no longer fits.
    EXPECT_EQ(panels.Items(1).Width(), 135);
    EXPECT_FALSE(panels.Items(10).Shown());

    // Cutting panel 0 from 102 to 10 frees 92 pixels, which lets panel 10 back in.
    panels.Items(0).SetSize(10);
    EXPECT_TRUE(panels.Items(10).Shown()) << "a smaller panel makes room";
    panels.Items(0).SetViewPriority(0);
    EXPECT_FALSE(panels.Items(0).Shown());
}

TEST_F(StatusBarTest, TheGripShowsOnlyInTheCornerOfANormalWindow) {
    EXPECT_TRUE(bar->GripShown());
    // The grip is ScrollBarWidth wide, at the bar's right end, starting 3 pixels down with a
    // height of 19.
    EXPECT_EQ(bar->GripRect(),
              QRect(800 - KitSettings().ScrollBarWidth(), 3, KitSettings().ScrollBarWidth(), 19));

    bar->SetSizeGrip(false);
    EXPECT_FALSE(bar->GripShown());
    bar->SetSizeGrip(true);

    // Something below the bar.
    auto* below = new QWidget;
    below->setFixedHeight(5);
    form.layout()->addWidget(below);
    QApplication::processEvents();
    // The grip shows only while the bar lies at the window's bottom edge.
    EXPECT_FALSE(bar->GripShown());
    delete below;
    QApplication::processEvents();
    EXPECT_TRUE(bar->GripShown());

    const QPoint onGrip = bar->GripRect().center();
    SendMouse(QEvent::MouseMove, onGrip, Qt::NoButton);
    EXPECT_EQ(bar->cursor().shape(), Qt::SizeFDiagCursor);

    form.showMaximized();
    QApplication::processEvents();
    ASSERT_TRUE(form.isMaximized());
    EXPECT_FALSE(bar->GripShown());
    SendMouse(QEvent::MouseMove, onGrip, Qt::NoButton);
    EXPECT_EQ(bar->cursor().shape(), Qt::ArrowCursor);
    // A press there is an ordinary press: no resize loop takes the mouse.
    bool loopRan = false;
    // If the press had started a resize loop, the loop would hold the mouse grab. This queued
    // check notes that and releases the grabber, so the test cannot hang.
    QTimer::singleShot(0, [&] {
        if (QWidget* grabber = QWidget::mouseGrabber()) {
            loopRan = true;
            QMouseEvent release(QEvent::MouseButtonRelease, QPointF(), QPointF(), Qt::LeftButton,
                                Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(grabber, &release);
        }
    });
    SendMouse(QEvent::MouseButtonPress, onGrip, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_FALSE(loopRan);
    SendMouse(QEvent::MouseButtonRelease, onGrip, Qt::NoButton);

    form.showNormal();
    QApplication::processEvents();
    EXPECT_TRUE(bar->GripShown());
}

TEST_F(StatusBarTest, APressOnTheGripResizesTheWindowByItsCorner) {
    const QPoint grip = bar->GripRect().center();
    const QPoint start = bar->mapToGlobal(grip);
    const QSize before = form.size();
    // The press starts a loop that grabs the mouse and returns only on release. This queued call
    // runs inside the loop and feeds it the moves and the release.
    QTimer::singleShot(0, [&] {
        for (const QPoint& to : {start + QPoint(20, 10), start + QPoint(-30, 15)}) {
            QMouseEvent move(QEvent::MouseMove, QPointF(to), QPointF(to), Qt::NoButton, Qt::LeftButton,
                             Qt::NoModifier);
            QApplication::sendEvent(QWidget::mouseGrabber(), &move);
        }
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(start), QPointF(start + QPoint(-30, 15)),
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(QWidget::mouseGrabber(), &release);
    });
    SendMouse(QEvent::MouseButtonPress, grip, Qt::LeftButton);
    // The window takes the last offset, (-30, 15), not the sum of the moves.
    EXPECT_EQ(form.size(), before + QSize(-30, 15));

    // Escape puts the size back.
    QTimer::singleShot(0, [&] {
        const QPoint to = start + QPoint(50, 50);
        QMouseEvent move(QEvent::MouseMove, QPointF(to), QPointF(to), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(QWidget::mouseGrabber(), &move);
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(QWidget::mouseGrabber(), &escape);
    });
    const QSize resized = form.size();
    SendMouse(QEvent::MouseButtonPress, bar->GripRect().center(), Qt::LeftButton);
    // Escape ends the loop and restores the size the window had before this press.
    EXPECT_EQ(form.size(), resized);
}

// Under X11 the window manager keeps the release of a press that started its resize: the kit's own loop
// resizes there, so the release comes back and items light up under the mouse afterwards.
TEST(StatusBarGrip, UnderX11TheKitResizesSoThatTheReleaseComesBack) {
    EXPECT_FALSE(SystemResizeReturnsTheButton("xcb"));
    EXPECT_TRUE(SystemResizeReturnsTheButton("wayland"));
    EXPECT_TRUE(SystemResizeReturnsTheButton("offscreen"));
}

// Counts the mouse moves a widget is given.
class MoveCounter : public QObject {
public:
    int moves = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        moves += event->type() == QEvent::MouseMove ? 1 : 0;
        return false;
    }
};

TEST_F(StatusBarTest, AfterAGripResizeTheMouseMovesReachTheWidgetUnderItAgain) {
    QWindow* window = form.windowHandle();
    ASSERT_NE(window, nullptr);
    above->setMouseTracking(true);
    MoveCounter counter;
    above->installEventFilter(&counter);
    const QPoint grip = bar->mapTo(&form, bar->GripRect().center());
    const QSize before = form.size();
    // The press, moves and release come through the window as the platform delivers them.
    QTimer::singleShot(0, [&] {
        QTest::mouseMove(window, grip + QPoint(20, 10));
        QTest::mouseRelease(window, Qt::LeftButton, {}, grip + QPoint(20, 10));
    });
    QTest::mousePress(window, Qt::LeftButton, {}, grip);
    ASSERT_EQ(form.size(), before + QSize(20, 10));
    // The count is reset after the resize, so only the moves over `above` count.
    counter.moves = 0;
    QTest::mouseMove(window, above->geometry().center());
    QTest::mouseMove(window, above->geometry().center() + QPoint(5, 5));
    // If the bar still grabbed the mouse after the resize, these moves would not reach `above`.
    EXPECT_GT(counter.moves, 0) << "the moves still went to the status bar";
}

TEST_F(StatusBarTest, ClicksAndDoubleClicksNameThePanelUnderTheCursor) {
    FillWindowPanels(*bar);
    std::vector<std::pair<char, int>> heard;
    bar->OnPanelClick = [&](TTKXCustomStatusBar*, TTKXStatusPanel* panel) {
        heard.push_back({'c', panel->Index()});
    };
    bar->OnPanelDblClick = [&](TTKXCustomStatusBar*, TTKXStatusPanel* panel) {
        heard.push_back({'d', panel->Index()});
    };
    const QPoint onPanel3 = bar->Panels().Items(3).Rect().center();
    SendMouse(QEvent::MouseButtonPress, onPanel3, Qt::LeftButton);
    SendMouse(QEvent::MouseButtonRelease, onPanel3, Qt::NoButton);
    // The double click reports 'd' only; the first press and release reported the single 'c'.
    SendMouse(QEvent::MouseButtonDblClick, onPanel3, Qt::LeftButton);
    SendMouse(QEvent::MouseButtonRelease, onPanel3, Qt::NoButton);
    // Right of the last panel and above the panel strip: no panel.
    for (const QPoint& nowhere : {QPoint(775, 10), QPoint(5, 0)}) {
        SendMouse(QEvent::MouseButtonPress, nowhere, Qt::LeftButton);
        SendMouse(QEvent::MouseButtonRelease, nowhere, Qt::NoButton);
    }
    const std::vector<std::pair<char, int>> expected{{'c', 3}, {'d', 3}};
    EXPECT_EQ(heard, expected);
}

TEST_F(StatusBarTest, AHintShowsThePanelsTextForThePanelsRectangle) {
    FillWindowPanels(*bar);
    const QRect panel4 = bar->Panels().Items(4).Rect();
    QHelpEvent over(QEvent::ToolTip, panel4.center(), bar->mapToGlobal(panel4.center()));
    QApplication::sendEvent(bar, &over);
    // The tip text is the hint of the panel under the cursor.
    EXPECT_EQ(QToolTip::text(), "Unacked Frames");

    // The tip goes when the cursor leaves the panel's rectangle.
    QMouseEvent leave(QEvent::MouseMove, QPointF(panel4.right() + 3, 10),
                      QPointF(bar->mapToGlobal(QPoint(panel4.right() + 3, 10))), Qt::NoButton, Qt::NoButton,
                      Qt::NoModifier);
    QApplication::sendEvent(bar, &leave);
    EXPECT_TRUE(test::RunEventsUntil([] { return !QToolTip::isVisible(); }, 30000));

    const QPoint onPanel0 = bar->Panels().Items(0).Rect().center();
    QHelpEvent bare(QEvent::ToolTip, onPanel0, bar->mapToGlobal(onPanel0));
    // The tip is shown again first, so that the next request can be seen hiding it: panel 0 has an
    // empty hint.
    QApplication::sendEvent(bar, &over);
    ASSERT_TRUE(QToolTip::isVisible());
    QApplication::sendEvent(bar, &bare);
    EXPECT_TRUE(test::RunEventsUntil([] { return !QToolTip::isVisible(); }, 30000));
}

TEST_F(StatusBarTest, PaintsThroughTheThemesStatusBarParts) {
    FillWindowPanels(*bar);
    TTKXStatusPanels& panels = bar->Panels();
    panels.Items(1).SetCaption("C:\\Quarn\\log.txt");
    panels.Items(8).SetEnabled(false);
    // 636 is the sum of the panels' sizes, so panel 10 ends at the grip.
    form.resize(636, 300);
    QApplication::processEvents();
    ASSERT_TRUE(panels.Items(10).AtEnd());
    // Framed and at the end, panel 10 is drawn as StatusPanelWithGrip. Unframed panel 9 draws no
    // part.
    panels.Items(10).SetFramed(true);

    std::vector<int> parts;
    std::vector<ThemeCall> captions;
    for (const ThemeCall& call : PaintCalls()) {
        if (call.part >= 0)
            parts.push_back(call.part);
        else
            captions.push_back(call);
    }
    // The bar, nine framed panels, the one at the end, then the grip.
    const std::vector<int> expectedParts{StatusBar,   StatusPanel, StatusPanel,         StatusPanel,
                                         StatusPanel, StatusPanel, StatusPanel,         StatusPanel,
                                         StatusPanel, StatusPanel, StatusPanelWithGrip, StatusGrip};
    EXPECT_EQ(parts, expectedParts);

    // Panels 1 and 3 to 8 have captions: seven in all, so caption 5 is panel 7 and caption 6 is
    // panel 8.
    ASSERT_EQ(captions.size(), 7U) << "panels without a caption draw none";
    EXPECT_EQ(captions[0].text, "C:\\Quarn\\log.txt");
    // DT_ flags in the format carry each panel's truncation and alignment.
    EXPECT_NE(captions[0].format & DT_PATH_ELLIPSIS, 0);
    EXPECT_EQ(captions[0].format & DT_CENTER, 0);
    // The content: the panel inset by the theme's margins and a pixel more on either side.
    EXPECT_EQ(captions[0].rect, Inset(panels.Items(1).Rect()).adjusted(1, 0, -1, 0));
    EXPECT_EQ(captions[5].text, "S");
    EXPECT_NE(captions[5].format & DT_END_ELLIPSIS, 0);
    EXPECT_NE(captions[5].format & DT_CENTER, 0);
    EXPECT_TRUE(captions[5].enabled);
    EXPECT_EQ(captions[6].text, "MYCALL");
    // Panel 8 was disabled, so its caption is drawn with the disabled state.
    EXPECT_FALSE(captions[6].enabled);

    form.showMaximized();
    QApplication::processEvents();
    parts.clear();
    for (const ThemeCall& call : PaintCalls())
        parts.push_back(call.part);
    // Maximised, the window hides the grip, so none is painted.
    EXPECT_EQ(std::count(parts.begin(), parts.end(), StatusGrip), 0) << "no grip in a maximised window";
}

// A caption or the enabled state changing, as the link counters do with every frame, repaints that
// panel alone, with its new text.
TEST_F(StatusBarTest, ANewCaptionRepaintsOnlyItsPanel) {
    FillWindowPanels(*bar);
    QApplication::processEvents();
    TTKXStatusPanels& panels = bar->Panels();
    ASSERT_TRUE(panels.Items(4).Shown());
    Calls().clear();
    panels.Items(4).SetCaption("U7");
    QApplication::processEvents();
    std::vector<QString> captions;
    // Only panel 4 may be repainted: every panel part recorded must carry its rectangle, and only
    // its caption may be drawn.
    for (const ThemeCall& call : Calls()) {
        if (call.part < 0) {
            captions.push_back(call.text);
        } else if (call.part == StatusPanel) {
            EXPECT_EQ(call.rect, panels.Items(4).Rect());
        }
    }
    EXPECT_EQ(captions, std::vector<QString>{"U7"});

    Calls().clear();
    panels.Items(4).SetEnabled(false);
    QApplication::processEvents();
    // Disabling the panel also repaints it, keeping the caption "U7".
    ASSERT_FALSE(Calls().empty());
    for (const ThemeCall& call : Calls()) {
        if (call.part < 0) {
            EXPECT_EQ(call.text, "U7");
            EXPECT_FALSE(call.enabled);
        }
    }
}

TEST_F(StatusBarTest, AnImageSitsBesideTheTextAndGreysWithThePanel) {
    // The image list holds one solid red 8-by-8 image, at index 0.
    TTKCustomImageList images(8, 8);
    QPixmap red(8, 8);
    red.fill(Qt::red);
    images.Add(red);
    bar->SetImages(&images);
    TTKXStatusPanel& panel = bar->Panels().Add();
    panel.SetSize(100);
    panel.SetImageIndex(0);
    panel.SetAlignment(TTKXStatusAlignment::Right);
    panel.SetCaption("Text");
    // The content is the panel inset by the margins; the image keeps a pixel from its right end.
    const QRect content = Inset(panel.Rect()).adjusted(1, 0, -1, 0);
    // With right alignment the image spans content.right() - 8 to content.right() - 1, so this
    // point lies inside it.
    const QPoint imageCentre(content.right() - 3, content.center().y());
    EXPECT_EQ(bar->grab().toImage().pixelColor(imageCentre), QColor(Qt::red));
    const std::vector<ThemeCall> calls = PaintCalls();
    const auto caption =
        std::find_if(calls.begin(), calls.end(), [](const ThemeCall& c) { return c.part < 0; });
    ASSERT_NE(caption, calls.end());
    // 8 pixels of image and a gap of 4 put the text's end at content.right() - 12.
    EXPECT_EQ(caption->rect.right(), content.right() - 8 - 4) << "the text ends 4 pixels before the image";

    panel.SetEnabled(false);
    const QColor greyed = bar->grab().toImage().pixelColor(imageCentre);
    EXPECT_NE(greyed, QColor(Qt::red));
    // Red and green channels close together mean grey rather than red.
    EXPECT_LT(std::abs(greyed.red() - greyed.green()), 40) << "greyed, not red";

    // Without the list the panel shows no image.
    bar->SetImages(nullptr);
    EXPECT_NE(bar->grab().toImage().pixelColor(imageCentre), QColor(Qt::red));
}

TEST_F(StatusBarTest, ANewThemeBringsItsMarginsToThePanelControls) {
    auto* icon = new QLabel;
    TTKXStatusPanel& panel = bar->InsertControl(icon);
    EXPECT_EQ(icon->geometry(), Inset(panel.Rect()));
    RecorderMargins() = {4, 4, 4, 4};
    // Selecting the theme again applies the new margins to the panel controls.
    SelectCurrentTheme(kRecorder);
    EXPECT_EQ(icon->geometry(), panel.Rect().adjusted(4, 4, -4, -4));
}

// One picture per theme the main window offers: the window's panels along the bottom of a window.
TEST_F(StatusBarTest, Screenshot) {
    // Registering the two themes makes them selectable below.
    RegisterOfficeXPTheme();
    RegisterStripesTheme();
    FillWindowPanels(*bar);
    TTKXStatusPanels& panels = bar->Panels();
    panels.Items(0).SetCaption(QString::fromUtf8("Verbunden mit DB0ABC"));
    panels.Items(1).SetCaption("C:\\Programme\\Quarn\\Empfang\\bilder\\funkstation-2026.jpg");
    panels.Items(2).SetCaption("1200");
    panels.Items(7).SetCaption("Information transfer");
    panels.Items(8).SetEnabled(false);
    panels.Items(10).SetCaption("Bereit.");
    form.resize(700, 120);
    // Images are written under the build directory.
    ASSERT_TRUE(QDir().mkpath(QUARN_BINARY_DIR "/tests/screenshots"));
    std::vector<QImage> images;
    for (const QString theme : {"Default", "OfficeXP", "Stripes"}) {
        SelectCurrentTheme(theme);
        ASSERT_EQ(TTKXNexus::Instance().CurrentThemeName(), theme);
        QApplication::processEvents();
        // Only the bottom 40 pixels of the window are grabbed, the strip that holds the bar.
        const QImage image = form.grab(QRect(0, form.height() - 40, form.width(), 40)).toImage();
        const QString file =
            QStringLiteral(QUARN_BINARY_DIR "/tests/screenshots/kit-statusbar-%1.png").arg(theme.toLower());
        EXPECT_TRUE(image.save(file)) << file.toStdString();
        images.push_back(image);
    }
    EXPECT_NE(images[0], images[1]) << "Office XP paints its own panels";
    EXPECT_NE(images[0], images[2]) << "Stripes paints its own bar";
}

} // namespace
} // namespace quarn
