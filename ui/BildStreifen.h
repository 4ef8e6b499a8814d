#pragma once

#include "toolbars/items/TTKCustomImageList.h"

#include <QImage>
#include <QPixmap>
#include <QString>
#include <memory>
#include <vector>

namespace quarn {

// The main window's three image lists, filled from the bitmap strips of resources/bitmaps. Each strip
// comes as a high-colour set ("ToolbarSmallHigh", "ConsoleHigh", "ChannelStateHigh") and a plain
// sixteen-colour set ("ToolbarSmall", "Console", "ChannelState"); fuchsia (0xFF00FF) is transparent.
struct TBildStreifen {
    // Menus and the command toolbar, 16 x 16: 0 connect, 1 disconnect, 2 send, 3 save, 5 settings,
    // 6 language, 9 stop while a transfer runs, 10 stop (nothing to stop), 11 stations, 12 edit templates,
    // 13 to 16 cut, copy, paste, delete, 17 to 20 the mailbox list's unmark, read, erase and run.
    std::unique_ptr<TTKCustomImageList> imageList;
    // The consoles' gutter marks, 8 x 9: 0 none, 1 marked for erasing, 2 a plain mark, 3 marked for
    // reading, 4 a mailbox-list line, 5 connected, 6 disconnected.
    std::unique_ptr<TTKCustomImageList> gutterImages;
    // A channel button's state, 10 x 13: 0 idle, 1 connected or active, 2 unseen text.
    std::unique_ptr<TTKCustomImageList> channelStateImages;
};

// Pictures in each strip. The toolbar strip keeps 4, 7 and 8 clear: nothing shows them.
inline constexpr int kToolbarBilder = 21;
inline constexpr int kGutterBilder = 7;
inline constexpr int kKanalZustandBilder = 3;

// The lists of one set: the high-colour set when highColor is set, else the plain one. The caller decides
// from the screen's colour capability and the HighColor setting (EchtfarbenBilder).
TBildStreifen LoadImageStrips(bool highColor);

// The high-colour set only on a high-colour screen and while the operator wants it.
bool EchtfarbenBilder(int colorCapability, bool highColor);

// Refills the lists in place from the other set, so that whatever holds them follows through Changed.
void ReloadImageStrips(TBildStreifen& lists, bool highColor);

// The gutter marks as a console takes them; mark 0 (none) stays a null pixmap so nothing is drawn for it.
std::vector<QPixmap> GutterPixmaps(const TTKCustomImageList& gutterImages);

// The status bar's device light, "GeraeteStatus2" while a device is not ready, else "GeraeteStatus1";
// 12 x 12, its fuchsia parts (the bottom-left pixel among them) are the button's transparent colour.
QImage LoadDeviceLight(bool notReady);

// A compiled-in bitmap by its resource name; a missing one raises QuarnException.
QImage LoadBitmapResource(const QString& name);

} // namespace quarn
