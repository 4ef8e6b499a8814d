#pragma once

#include "foundation/DesignTexts.h"
#include "ui/FensterZiehen.h"

#include <QMargins>
#include <QRect>
#include <QWidget>
#include <functional>
#include <optional>

class QTextBrowser;

namespace quarn {

class TPanelKio;

// Where the first-steps window goes: its bottom-right corner on the bottom-right corner of the work area.
QPoint ErsteSchritteOrt(const QRect& arbeitsflaeche, const QSize& groesse);

// "Quarn - Erste Schritte": a narrow tool window (wide enough for its title, tall enough for its whole text
// up to the screen's height) that stays on top, its frame at the bottom-right of the primary screen's work
// area, with the first-steps text on a panel in the tooltip colour. It is dragged by the mouse from anywhere but the text, and frees itself when closed, telling its
// owner first.
class TErsteSchritte : public QWidget {
    QUARN_DESIGN_TEXTS(TErsteSchritte)

public:
    static constexpr QSize kGroesse{190, 357};

    // `geschlossen` runs when the window closes, before it goes.
    explicit TErsteSchritte(QWidget* owner, std::function<void()> geschlossen = {});

    QTextBrowser* Text() const { return text_; }
    TPanelKio* Panel() const { return panel_; }

    // The window manager's frame around the window as it now is: until the operator moves the window,
    // the whole frame goes into the work area's corner. The frame is often known only some time after
    // the window was shown, when the window manager has put its title bar on.
    void RahmenGeaendert(const QMargins& rahmen);

protected:
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // Room for the window manager's title bar when the text would fill the screen.
    static constexpr int kTitelReserve = 40;

    // The window's outer size, frame included, into the work area's corner.
    void Platzieren(const QSize& aussen);
    // The height that shows the whole text at the window's width, at least kGroesse's.
    int HoeheFuerText() const;
    QMargins Rahmen() const;

    std::function<void()> geschlossen_;
    TFensterZiehen ziehen_{*this};
    TPanelKio* panel_ = nullptr;
    QTextBrowser* text_ = nullptr;
    // The frame the window was last placed with; none before it was shown.
    std::optional<QMargins> platziertMit_;
    bool bewegt_ = false;
};

} // namespace quarn
