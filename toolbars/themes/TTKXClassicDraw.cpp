#include "toolbars/themes/TTKXClassicDraw.h"

#include <QFontMetrics>
#include <QPainter>

namespace quarn {

void DrawEdge(QPainter& /*canvas*/, QRect& /*rect*/, int /*edge*/, int /*flags*/) {}

void DrawFrameControl(QPainter& /*canvas*/, const QRect& /*rect*/, int /*kind*/, int /*state*/) {}

void DrawSmallCaption(QPainter& /*canvas*/, const QRect& /*rect*/, const QString& /*text*/,
                      const QFont& /*font*/, bool /*active*/) {}

int QtTextFlags(int /*format*/) {
    return 0;
}

QString EllipsizedText(const QFontMetrics& /*metrics*/, const QString& text, int /*width*/, int /*format*/) {
    return text;
}

QRect DrawTextFormatted(QPainter& /*canvas*/, const QRect& rect, const QString& /*text*/, int /*format*/) {
    return rect;
}

} // namespace quarn
