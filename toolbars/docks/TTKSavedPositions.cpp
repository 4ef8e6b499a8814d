/*
 * Saves and restores where each dockable window of a form sits, through four read and write
 * callbacks whose section is the window's object name. Saving writes one section per floating or
 * docked window. Loading reads each section while an ArrangeHold keeps the docks from arranging,
 * checks the revision, and lets DecideSavedPlace choose between staying, docking and floating.
 * Floating windows go through FloatAt, which brings the form back on screen. A failure in one
 * window is held, and the first is rethrown after every window has been tried.
 */
#include "toolbars/docks/TTKSavedPositions.h"

#include "platform/Codepage.h"
#include "platform/Exception.h"
#include "toolbars/docks/TTKCustomDockableWindow.h"
#include "toolbars/docks/TTKDock.h"
#include "toolbars/docks/TTKDragRules.h"
#include "toolbars/docks/TTKDragWindow.h"
#include "toolbars/docks/TTKFloatingWindowParent.h"
#include "toolbars/items/TTKCommon.h"
#include "toolbars/items/TTKSettings.h"

#include <QPointer>
#include <QWidget>
#include <exception>
#include <string>
#include <vector>

namespace quarn {

namespace {

// "DockedTo" value of a floating window; any other non-empty value is a dock name.
constexpr const char* kFloatingMark = "+";

std::string NameOf(const QWidget& widget) {
    return QStringToCp1252(widget.objectName());
}

TTKDock* FindDock(const std::vector<TTKDock*>& docks, const std::string& name) {
    const QString wanted = Cp1252ToQString(name);
    for (TTKDock* dock : docks) {
        // The comparison ignores case, and unnamed docks never match, so an empty saved name finds
        // no dock. Among docks sharing a name, the first one wins.
        if (!dock->objectName().isEmpty() && dock->objectName().compare(wanted, Qt::CaseInsensitive) == 0) {
            return dock;
        }
    }
    return nullptr;
}

std::optional<TTKSavedDock> SavedDockOf(const TTKDock* dock, const TTKCustomDockableWindow& window) {
    if (!dock) {
        return std::nullopt;
    }
    // isCurrentDock holds only while the window is docked in exactly this dock.
    return TTKSavedDock{dock->AllowDrag(), dock->Position(), window.Docked() && window.CurrentDock() == dock};
}

// Holds back the arrangement of every dock of the form while the windows are read; the docks arrange
// again in reverse order, also after an error.
class ArrangeHold {
public:
    explicit ArrangeHold(std::vector<TTKDock*> docks) {
        for (TTKDock* dock : docks) {
            dock->DisableArrange();
            // QPointer lets the destructor skip a dock deleted while windows were being read.
            docks_.emplace_back(dock);
        }
    }
    ~ArrangeHold() {
        for (auto it = docks_.rbegin(); it != docks_.rend(); ++it) {
            if (*it) {
                (*it)->EnableArrange();
            }
        }
    }
    ArrangeHold(const ArrangeHold&) = delete;
    ArrangeHold& operator=(const ArrangeHold&) = delete;

private:
    std::vector<QPointer<TTKDock>> docks_;
};

// Floats the window at a saved position, brought back where its caption can be reached.
void FloatAt(TTKCustomDockableWindow& window, const QPoint& saved) {
    // The window keeps a stored position within reach of rectangle arithmetic.
    window.SetFloatingPosition(saved);
    if (!window.Floating()) {
        window.SetFloating(true);
    }
    TTKFloatingWindowParent* form = window.FloatParent();
    // Before the floating form exists, its size comes from FloatingFormSize applied to the
    // window's size.
    const QSize size = form ? form->size() : FloatingFormSize(window, window.size());
    const QRect rect(window.FloatingPosition(), size);
    const QRect work = KitSettings().MonitorRectForRect(rect, true);
    const QRect reachable =
        KeepCaptionReachable(rect, work, window.FloatingBorderSize(), FloatingCaptionHeight(window));
    // The position is moved so the caption stays within the monitor rectangle, then KeepOnScreen
    // applies.
    window.SetFloatingPosition(reachable.topLeft());
    window.KeepOnScreen();
}

void LoadWindow(TTKCustomDockableWindow& window, const std::vector<TTKDock*>& docks,
                const TTKPositionCallbacks& callbacks) {
    const std::string name = NameOf(window);
    // Throws for an unnamed window. LoadDockablePositions catches this per window, so the other
    // windows still load.
    if (name.empty()) {
        throw Exception(kTextSaveWithoutName);
    }
    // A missing "Rev" reads as 0, so a window with no saved section is skipped, visibility
    // included.
    if (callbacks.readInt(name, "Rev", 0) != kSavedPositionsRev) {
        return;
    }
    // Visibility is applied before "DockedTo" is looked at, so it holds even when the window
    // stays. The default keeps the current visibility.
    window.setVisible(callbacks.readInt(name, "Visible", window.Visible() ? 1 : 0) != 0);
    const std::string dockedTo = callbacks.readString(name, "DockedTo", "");
    // An empty "DockedTo", as saved for a window in a dock that disallows dragging, leaves the
    // window in place.
    if (dockedTo.empty()) {
        return;
    }
    TTKDock* dock = dockedTo == kFloatingMark ? nullptr : FindDock(docks, dockedTo);
    const TTKSavedPlace place =
        DecideSavedPlace(dockedTo, SavedDockOf(dock, window), window.DockMode(), window.DockableTo());
    if (place == TTKSavedPlace::Stay) {
        return;
    }
    // Row and position default to the current values, while the floating position defaults to
    // (0,0). The window reads its own extra data before it is placed.
    window.SetDockRow(callbacks.readInt(name, "DockRow", window.DockRow()));
    window.SetDockPos(callbacks.readInt(name, "DockPos", window.DockPos()));
    const QPoint floatPos(callbacks.readInt(name, "FloatLeft", 0), callbacks.readInt(name, "FloatTop", 0));
    window.ReadingPositionData(callbacks);
    if (place == TTKSavedPlace::Dock) {
        // Docking still records the floating position, for use when the window floats later.
        window.SetFloatingPosition(floatPos);
        if (window.parentWidget() != dock) {
            window.SetParent(dock);
        }
        dock->ArrangeRows();
    } else {
        FloatAt(window, floatPos);
        // The last dock is taken only when UseLastDock is set and a drag could reach that dock.
        if (window.UseLastDock()) {
            TTKDock* last = FindDock(docks, callbacks.readString(name, "LastDock", ""));
            const std::optional<TTKSavedDock> saved = SavedDockOf(last, window);
            if (saved && MayBeLastDock(*saved, window.DockableTo())) {
                window.SetLastDock(last);
            }
        }
    }
    window.Arrange();
    window.ReadPositionDataDone(callbacks);
}

} // namespace

TTKSavedPlace DecideSavedPlace(std::string_view dockedTo, const std::optional<TTKSavedDock>& found,
                               TTKDockMode mode, TTKDockableTo dockableTo) {
    // Example: "+" floats a dmCanFloat window and leaves any other mode where it is. A dock name
    // whose dock disallows dragging or lies outside DockableTo gives Stay.
    if (dockedTo == kFloatingMark) {
        return mode == dmCanFloat ? TTKSavedPlace::Float : TTKSavedPlace::Stay;
    }
    if (!found || !MayBeLastDock(*found, dockableTo)) {
        return TTKSavedPlace::Stay;
    }
    // In dmCannotFloatOrChangeDocks, only the window's present dock is accepted, so just its row
    // and position are restored.
    if (mode == dmCannotFloatOrChangeDocks && !found->isCurrentDock) {
        return TTKSavedPlace::Stay;
    }
    return TTKSavedPlace::Dock;
}

bool MayBeLastDock(const TTKSavedDock& dock, TTKDockableTo dockableTo) {
    return dock.allowDrag && (dockableTo & DockableToBit(dock.position)) != 0;
}

void SaveDockablePositions(QWidget& form, const TTKPositionCallbacks& callbacks) {
    for (TTKCustomDockableWindow* window : form.findChildren<TTKCustomDockableWindow*>()) {
        const std::string name = NameOf(*window);
        if (name.empty()) {
            throw Exception(kTextSaveWithoutName);
        }
        std::string dockedTo;
        // A window docked in a dock that disallows dragging is still written, but with an empty
        // "DockedTo". A window neither floating nor in a current dock is skipped.
        if (window->Floating()) {
            dockedTo = kFloatingMark;
        } else if (window->Docked() && window->CurrentDock()) {
            const TTKDock* dock = window->CurrentDock();
            if (dock->AllowDrag()) {
                dockedTo = NameOf(*dock);
                if (dockedTo.empty()) {
                    throw Exception(kTextSaveDockWithoutName);
                }
            }
        } else {
            continue;
        }
        callbacks.writeInt(name, "Rev", kSavedPositionsRev);
        callbacks.writeInt(name, "Visible", window->Visible() ? 1 : 0);
        callbacks.writeString(name, "DockedTo", dockedTo);
        callbacks.writeString(name, "LastDock",
                              window->LastDock() ? NameOf(*window->LastDock()) : std::string());
        callbacks.writeInt(name, "DockRow", window->DockRow());
        callbacks.writeInt(name, "DockPos", window->DockPos());
        callbacks.writeInt(name, "FloatLeft", window->FloatingPosition().x());
        callbacks.writeInt(name, "FloatTop", window->FloatingPosition().y());
        // The window's own data goes last, into the same section.
        window->WritingPositionData(callbacks);
    }
}

void LoadDockablePositions(QWidget& form, const TTKPositionCallbacks& callbacks) {
    const QList<TTKDock*> found = form.findChildren<TTKDock*>();
    const std::vector<TTKDock*> docks(found.begin(), found.end());
    std::exception_ptr firstError;
    {
        const ArrangeHold hold(docks);
        // Each window is held through a QPointer, so one deleted while an earlier window was
        // loading is skipped.
        for (const QPointer<TTKCustomDockableWindow> window : form.findChildren<TTKCustomDockableWindow*>()) {
            if (!window) {
                continue;
            }
            try {
                LoadWindow(*window, docks, callbacks);
            } catch (...) {
                // Later errors are dropped, and only the first is kept.
                if (!firstError) {
                    firstError = std::current_exception();
                }
            }
        }
    }
    // The hold's scope has already closed, so every dock arranges again before the error reaches
    // the caller.
    if (firstError) {
        std::rethrow_exception(firstError);
    }
}

} // namespace quarn
