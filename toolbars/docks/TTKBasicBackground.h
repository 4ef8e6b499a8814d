#pragma once

#include <QObject>
#include <QPalette>
#include <QRect>
#include <functional>

class QPainter;

namespace quarn {

// An optional painter a dock shares with its docked windows. Rectangles are in dock coordinates, so a
// window paints the piece of the background that lies under it.
class TTKBasicBackground : public QObject {
    Q_OBJECT
public:
    using TChangeNotification = std::function<void()>;

    explicit TTKBasicBackground(QObject* parent = nullptr) : QObject(parent) {}

    // Paints the background over `dockRect`; the painter's origin lies at the dock's origin.
    virtual void Paint(QPainter& painter, const QRect& dockRect) = 0;
    virtual QPalette Palette() const = 0;
    // `owner` identifies the registration for its removal.
    virtual void RegisterChanges(const void* owner, TChangeNotification notification) = 0;
    virtual void SysColorChange() = 0;
    virtual void UnregisterChanges(const void* owner) = 0;
    virtual bool UsingBackground() const = 0;
};

} // namespace quarn
