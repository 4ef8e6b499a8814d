/*
 * A tool window that lists the devices of a TGeraete set, one row per device with type name,
 * parameter and status, and keeps the rows current while it is shown. The constructor builds the
 * three-column tree and restores the saved position within the screen's available area. It also
 * creates a subscriber, which only showEvent registers. showEvent rebuilds all rows and
 * subscribes, hideEvent unsubscribes, and the destructor unsubscribes, detaches the subscriber and
 * saves the position. Notifications pass through Synchronize into Aktualisieren, which rebuilds
 * the list or refreshes one device's row, and then SpaltenAnpassen widens the columns and, if
 * needed, the window.
 */
#include "devices/GeraeteStatusU.h"

#include "devices/GeraetU.h"
#include "devices/GeraeteU.h"
#include "foundation/SynchronizeU.h"
#include "platform/Codepage.h"
#include "platform/Registry.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QScrollBar>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <array>

namespace quarn {

namespace {

// Registry path under the current user where the window's X and Y are kept between runs.
constexpr const char* kPositionKey = "\\Software\\Velmoor\\Quarn\\Windows\\GeraeteStatus";
// Minimum widths of the device, parameter and status columns; SpaltenAnpassen never sets a column
// narrower than these.
constexpr std::array<int, 3> kSpaltenBreiten = {80, 84, 185};

} // namespace

// Only columns 1 and 2 are set here. Column 0 (the type name) is written once when the row is
// made, so refreshing one device leaves it as it is.
void GeraetSpaltenFuellen(QTreeWidgetItem& item, const TGeraet& geraet) {
    item.setText(1, Cp1252ToQString(geraet.GetStatusDetail()));
    item.setText(2, Cp1252ToQString(geraet.GetStatusText()));
}

// Passes device-set notifications to the window through a raw pointer that Release clears. After
// the destructor's Release, a notification that still arrives reaches no window.
class TGeraeteStatusSubscriber final : public ISubscriber {
public:
    explicit TGeraeteStatusSubscriber(TGeraeteStatus* window) : window_(window) {}
    // data goes on unchanged as the device pointer; Aktualisieren treats null as a request to
    // rebuild every row.
    void Notify(void* data) override {
        // Device statuses are announced on the GUI thread already; this keeps it so for any caller.
        Synchronize([this, data] {
            if (window_) {
                window_->Aktualisieren(data);
            }
        });
    }
    // Called by the window's destructor after unsubscribing, so a notification already on its way
    // finds window_ null.
    void Release() { window_ = nullptr; }

private:
    TGeraeteStatus* window_;
};

TGeraeteStatus::TGeraeteStatus(TGeraete& geraete, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint), geraete_(geraete) {
    setWindowTitle(QString::fromUtf8("Quarn - Gerätestatus"));
    // The tree is parented to the window, so Qt deletes it together with the window.
    liste_ = new QTreeWidget(this);
    liste_->setRootIsDecorated(false);
    liste_->setHeaderLabels(
        {QString::fromUtf8("Gerät"), QStringLiteral("Parameter"), QStringLiteral("Status")});
    // The last column is as wide as its texts too; the window makes room for it.
    liste_->header()->setStretchLastSection(false);
    // Every column starts at its minimum width from kSpaltenBreiten.
    for (std::size_t i = 0; i < kSpaltenBreiten.size(); ++i) {
        liste_->header()->resizeSection(static_cast<int>(i), kSpaltenBreiten[i]);
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(liste_);
    // The first width is the three minimum widths plus 8: 80 + 84 + 185 + 8 = 357 pixels, with a
    // height of 160.
    resize(80 + 84 + 185 + 8, 160);

    const RegistryStore& store = RegistryStore::Instance();
    const auto x = store.ReadDWord(Hive::CurrentUser, kPositionKey, "X");
    const auto y = store.ReadDWord(Hive::CurrentUser, kPositionKey, "Y");
    // Without a primary screen, an area of 1024x768 is assumed for placing the window.
    const QRect screen = QGuiApplication::primaryScreen()
                             ? QGuiApplication::primaryScreen()->availableGeometry()
                             : QRect(0, 0, 1024, 768);
    // The saved position is used only when both X and Y were read. Each is clamped between 0 and
    // the point where the window still fits: X 1900 on a 1920-wide area with a 357-wide window
    // gives min(1900, 1919 - 357) = 1562.
    if (x && y) {
        const int left = std::max(0, std::min(static_cast<int>(*x), screen.right() - width()));
        const int top = std::max(0, std::min(static_cast<int>(*y), screen.bottom() - height()));
        move(left, top);
    } else {
        // With no saved position, the window is centred in the available area.
        move(screen.center() - rect().center());
    }
    // The subscriber is only created here; showEvent subscribes it, so a window that was never
    // shown gets no updates.
    subscriber_ = std::make_shared<TGeraeteStatusSubscriber>(this);
}

// Unsubscribing before Release stops new notifications, and Release then empties the back pointer
// for any that are already queued. Negative coordinates are saved as 0 because the value is stored
// as an unsigned DWORD.
TGeraeteStatus::~TGeraeteStatus() {
    geraete_.Unsubscribe(subscriber_);
    subscriber_->Release();
    RegistryStore& store = RegistryStore::Instance();
    store.WriteDWord(Hive::CurrentUser, kPositionKey, "X", static_cast<std::uint32_t>(std::max(0, x())));
    store.WriteDWord(Hive::CurrentUser, kPositionKey, "Y", static_cast<std::uint32_t>(std::max(0, y())));
}

void TGeraeteStatus::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Fixes the current width so the operator cannot resize the window horizontally; after this,
    // only SpaltenAnpassen changes it.
    setFixedWidth(width());
    // Lets the owner put its action's check mark on.
    if (aktionAnzeige_) {
        aktionAnzeige_(true);
    }
    // Rows are rebuilt before subscribing, so the list is complete before the first single-device
    // update can arrive.
    Aktualisieren(nullptr);
    geraete_.Subscribe(subscriber_);
}

void TGeraeteStatus::hideEvent(QHideEvent* event) {
    // Unsubscribes first, so no update runs against the hidden window.
    geraete_.Unsubscribe(subscriber_);
    if (aktionAnzeige_) {
        aktionAnzeige_(false);
    }
    QWidget::hideEvent(event);
}

// A row's index equals its device's index in geraete_.Geraete(), so a single-device update depends
// on the rows having been built from the same device order.
void TGeraeteStatus::Aktualisieren(const void* device) {
    const auto& devices = geraete_.Geraete();
    if (!device) {
        liste_->clear();
        // A null entry still gets an empty row, which keeps row indices equal to device indices.
        for (const std::shared_ptr<TGeraet>& geraet : devices) {
            auto* item = new QTreeWidgetItem(liste_);
            if (geraet) {
                item->setText(0, Cp1252ToQString(geraet->TypName()));
                GeraetSpaltenFuellen(*item, *geraet);
            }
        }
    } else {
        // Matches the device by address. A device that is not in the set, or whose index has no
        // row yet, changes nothing.
        for (std::size_t i = 0; i < devices.size(); ++i) {
            if (devices[i].get() == device && static_cast<int>(i) < liste_->topLevelItemCount()) {
                GeraetSpaltenFuellen(*liste_->topLevelItem(static_cast<int>(i)), *devices[i]);
            }
        }
    }
    // Runs after both kinds of update, because new texts may be wider.
    SpaltenAnpassen();
}

void TGeraeteStatus::SpaltenAnpassen() {
    QHeaderView* header = liste_->header();
    int noetig = 0;
    for (std::size_t i = 0; i < kSpaltenBreiten.size(); ++i) {
        const int spalte = static_cast<int>(i);
        // Measures the contents, then keeps at least the minimum: contents 60 pixels wide in
        // column 0 give max(80, 60) = 80.
        liste_->resizeColumnToContents(spalte);
        const int breite = std::max(kSpaltenBreiten[i], header->sectionSize(spalte));
        header->resizeSection(spalte, breite);
        noetig += breite;
    }
    // A visible vertical scrollbar takes width from the viewport, so its width is added to what is
    // needed.
    if (liste_->verticalScrollBar()->isVisible()) {
        noetig += liste_->verticalScrollBar()->width();
    }
    // The shortfall is measured against the viewport, not the window. Zero or less means the
    // columns fit, and nothing changes.
    const int fehlt = noetig - liste_->viewport()->width();
    if (fehlt <= 0) {
        return;
    }
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    // Without any screen, the fallback area is exactly as wide as the window needs, so the cap
    // below does not limit it.
    const QRect bereich = screen ? screen->availableGeometry() : QRect(x(), y(), width() + fehlt, height());
    // Grows by the shortfall but never past the area's width, and never shrinks. With width 357,
    // shortfall 40 and area 1920, the result is min(397, 1920) = 397. A window already wider than
    // the area keeps its width, and the function returns.
    const int neu = std::min(width() + fehlt, std::max(width(), bereich.width()));
    if (neu == width()) {
        return;
    }
    // The operator cannot change the width, the texts can.
    if (isVisible()) {
        // While the window is shown, the fixed width set in showEvent would constrain resize, so
        // it is replaced; while hidden, a plain resize is enough and showEvent fixes it later.
        setFixedWidth(neu);
    } else {
        resize(neu, height());
    }
    // If the wider window would pass the right edge of the area, it is moved left, but never past
    // the area's left edge.
    if (x() + neu > bereich.right() + 1) {
        move(std::max(bereich.left(), bereich.right() + 1 - neu), y());
    }
}

} // namespace quarn
