#pragma once

#include <QChar>
#include <QKeyCombination>
#include <vector>

class QObject;
class QWidget;

namespace quarn {

class TTKCustomToolbar;

// The toolbars that handle keys for their forms (menu bars, and toolbars with ProcessShortCuts). While
// one is registered, one application key filter looks at every key the window gets before its widgets
// do; Qt's shortcut map (the window's QActions) has seen it already, so a key runs once. The filter
//  - offers a key to the toolbars of the active window, then to those of the main window: OnShortCut,
//    then the items' shortcuts;
//  - turns Alt pressed and released alone, F10 and Alt with a character into the menu key of the active
//    window's menu bar, Alt with a character being offered first to its other toolbars as their
//    accelerators, in the order of the window's widgets, a dock offering it to the floating toolbars of
//    its list before its docked ones.
void RegisterShortCutToolbar(TTKCustomToolbar* toolbar);
void UnregisterShortCutToolbar(TTKCustomToolbar* toolbar);
bool ShortCutFilterInstalled();

// The window whose toolbars get the keys no toolbar of the active window took; none by default.
void SetShortCutMainForm(QWidget* form);

// What the filter does with a key, without a key event (the tests and the filter itself use them).
bool DispatchShortCut(QKeyCombination key);
bool DispatchKeyMenu(QChar key);
bool DispatchDialogChar(QChar key);

} // namespace quarn
