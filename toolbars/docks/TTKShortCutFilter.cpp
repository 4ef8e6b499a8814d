#include "toolbars/docks/TTKShortCutFilter.h"

#include "toolbars/docks/TTKCustomToolbar.h"
#include "toolbars/docks/TTKDock.h"
#include "toolbars/docks/TTKFloatingWindowParent.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <algorithm>
#include <functional>
#include <memory>

namespace quarn {

namespace {

// Keys reach the filter at their window, before the window hands them to a widget: that is where the
// system's key messages met the program's own key handling, and it is seen once per key (a key that
// bubbles up through parent widgets would be seen again at each).
class KeyFilter : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!watched->isWindowType())
            return false;
        if (event->type() == QEvent::KeyPress)
            return KeyPressed(*static_cast<QKeyEvent*>(event));
        if (event->type() == QEvent::KeyRelease)
            KeyReleased(*static_cast<QKeyEvent*>(event));
        return false;
    }

private:
    bool KeyPressed(const QKeyEvent& event);
    void KeyReleased(const QKeyEvent& event);

    // Alt is down and nothing else was pressed since.
    bool altAlone_ = false;
};

struct Registration {
    std::vector<QPointer<TTKCustomToolbar>> toolbars;
    std::unique_ptr<KeyFilter> filter;
    QPointer<QWidget> mainForm;
};

Registration& Registered() {
    static Registration registration;
    return registration;
}

// A floating form speaks for the form its toolbar belongs to.
QWidget* FormOf(QWidget* window) {
    if (auto* floating = qobject_cast<TTKFloatingWindowParent*>(window))
        return floating->OwningForm();
    return window;
}

QWidget* ActiveForm() {
    return FormOf(QApplication::activeWindow());
}

QList<TTKCustomToolbar*> ToolbarsOf(QWidget* form) {
    return form ? form->findChildren<TTKCustomToolbar*>() : QList<TTKCustomToolbar*>{};
}

void ForMenuBarsOfActiveForm(const std::function<void(TTKCustomToolbar&)>& call) {
    for (TTKCustomToolbar* toolbar : ToolbarsOf(ActiveForm()))
        if (toolbar->MenuBar())
            call(*toolbar);
}

// The character of Alt+key: the key's text, else the letter or digit of its code.
QChar CharacterOf(const QKeyEvent& event) {
    const QString text = event.text();
    if (!text.isEmpty() && text.front().isPrint())
        return text.front();
    const int key = event.key();
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return QChar(u'a' + (key - Qt::Key_A));
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return QChar(u'0' + (key - Qt::Key_0));
    return {};
}

bool OfferDialogChar(QWidget& widget, QChar key);

// The children of `widget` in their order, each with what it holds, until one takes the key. A dock
// offers it first to the floating windows of its list that are showing and enabled (they are windows of
// their own, which the walk does not enter), then to its docked ones.
bool OfferDialogCharToChildren(QWidget& widget, QChar key) {
    if (auto* dock = qobject_cast<TTKDock*>(&widget)) {
        for (TTKCustomDockableWindow* window : dock->DockList())
            if (window->Floating() && window->isVisible() && window->isEnabled() &&
                OfferDialogChar(*window, key))
                return true;
    }
    for (QObject* object : widget.children()) {
        auto* child = qobject_cast<QWidget*>(object);
        if (child && !child->isWindow() && OfferDialogChar(*child, key))
            return true;
    }
    return false;
}

// A toolbar answers for itself; any other widget passes the key on to what it holds.
bool OfferDialogChar(QWidget& widget, QChar key) {
    if (auto* toolbar = qobject_cast<TTKCustomToolbar*>(&widget))
        return toolbar->DialogChar(key);
    return OfferDialogCharToChildren(widget, key);
}

bool KeyFilter::KeyPressed(const QKeyEvent& event) {
    const int key = event.key();
    if (key == Qt::Key_Alt) {
        altAlone_ = true;
        ForMenuBarsOfActiveForm([](TTKCustomToolbar& bar) { bar.AltPressed(); });
        return false;
    }
    altAlone_ = false;
    if (key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Meta)
        return false;
    if (DispatchShortCut(event.keyCombination()))
        return true;
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
    if (key == Qt::Key_F10 && modifiers == Qt::NoModifier)
        return DispatchKeyMenu(QChar());
    if (modifiers.testFlag(Qt::AltModifier) && !modifiers.testFlag(Qt::ControlModifier)) {
        const QChar character = CharacterOf(event);
        if (!character.isNull())
            return DispatchDialogChar(character) || DispatchKeyMenu(character);
    }
    return false;
}

void KeyFilter::KeyReleased(const QKeyEvent& event) {
    if (event.key() != Qt::Key_Alt || event.isAutoRepeat())
        return;
    const bool alone = altAlone_;
    altAlone_ = false;
    if (alone)
        DispatchKeyMenu(QChar());
    else
        ForMenuBarsOfActiveForm([](TTKCustomToolbar& bar) { bar.AltReleased(); });
}

} // namespace

void RegisterShortCutToolbar(TTKCustomToolbar* toolbar) {
    Registration& r = Registered();
    std::erase_if(r.toolbars, [](const QPointer<TTKCustomToolbar>& t) { return t.isNull(); });
    if (std::find(r.toolbars.begin(), r.toolbars.end(), toolbar) != r.toolbars.end())
        return;
    r.toolbars.emplace_back(toolbar);
    if (!r.filter && qApp) {
        r.filter = std::make_unique<KeyFilter>();
        qApp->installEventFilter(r.filter.get());
    }
}

void UnregisterShortCutToolbar(TTKCustomToolbar* toolbar) {
    Registration& r = Registered();
    std::erase_if(r.toolbars,
                  [toolbar](const QPointer<TTKCustomToolbar>& t) { return t.isNull() || t == toolbar; });
    if (r.toolbars.empty() && r.filter) {
        if (qApp)
            qApp->removeEventFilter(r.filter.get());
        r.filter.reset();
    }
}

bool ShortCutFilterInstalled() {
    return Registered().filter != nullptr;
}

void SetShortCutMainForm(QWidget* form) {
    Registered().mainForm = form;
}

bool DispatchShortCut(QKeyCombination key) {
    Registration& r = Registered();
    QWidget* active = ActiveForm();
    std::vector<QWidget*> forms;
    if (active)
        forms.push_back(active);
    if (r.mainForm && r.mainForm != active)
        forms.push_back(r.mainForm);
    for (QWidget* form : forms) {
        // A copy: a handler may make or free toolbars.
        const std::vector<QPointer<TTKCustomToolbar>> toolbars = r.toolbars;
        for (const QPointer<TTKCustomToolbar>& toolbar : toolbars)
            if (toolbar && toolbar->OwningForm() == form && toolbar->isEnabled() &&
                toolbar->HandleShortCutKey(key))
                return true;
    }
    return false;
}

bool DispatchKeyMenu(QChar key) {
    for (TTKCustomToolbar* toolbar : ToolbarsOf(ActiveForm()))
        if (toolbar->MenuBar() && toolbar->isVisible() && toolbar->isEnabled() && toolbar->KeyMenu(key))
            return true;
    return false;
}

bool DispatchDialogChar(QChar key) {
    QWidget* form = ActiveForm();
    return form && OfferDialogChar(*form, key);
}

} // namespace quarn
