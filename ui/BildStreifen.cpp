/*
 * Loads the main window's three image strips from compiled-in bitmaps. A StreifenForm pairs each
 * strip's plain resource name with its picture size. Fill chooses the plain or "High" resource and
 * puts it into a list, Load wraps Fill around a new list, and ReloadImageStrips refills the
 * existing lists so their holders keep the same objects. A missing resource throws QuarnException
 * from LoadBitmapResource, which ends the load.
 */
#include "ui/BildStreifen.h"

#include "foundation/QuarnException.h"

namespace quarn {
namespace {

constexpr const char* kClass = "TBildStreifen";

struct StreifenForm {
    const char* name; // the plain set's name; the high-colour set appends "High"
    int width;
    int height;
};

constexpr StreifenForm kToolbar{"ToolbarSmall", 16, 16};
constexpr StreifenForm kConsole{"Console", 8, 9};
constexpr StreifenForm kChannelState{"ChannelState", 10, 13};

void Fill(TTKCustomImageList& list, const StreifenForm& form, bool highColor) {
    // With highColor, "ToolbarSmall" becomes "ToolbarSmallHigh"; otherwise the name is used as
    // given.
    const QString name = QString::fromLatin1(form.name) + (highColor ? QStringLiteral("High") : QString());
    const QImage strip = LoadBitmapResource(name);
    list.SetSize(form.width, form.height);
    list.SetImagesBitmap(strip);
}

std::unique_ptr<TTKCustomImageList> Load(const StreifenForm& form, bool highColor) {
    auto list = std::make_unique<TTKCustomImageList>(form.width, form.height);
    Fill(*list, form, highColor);
    return list;
}

} // namespace

QImage LoadBitmapResource(const QString& name) {
    // Resources are looked up at the root of the Qt resource tree, as ":/" followed by the name.
    QImage bitmap(QStringLiteral(":/") + name);
    if (bitmap.isNull()) {
        throw QuarnException(kClass, "LoadBitmapResource",
                             "bitmap resource \"" + name.toStdString() + "\" not found");
    }
    return bitmap;
}

TBildStreifen LoadImageStrips(bool highColor) {
    TBildStreifen lists;
    lists.imageList = Load(kToolbar, highColor);
    lists.imageList->setObjectName(QStringLiteral("ImageList"));
    lists.gutterImages = Load(kConsole, highColor);
    lists.gutterImages->setObjectName(QStringLiteral("GutterImages"));
    lists.channelStateImages = Load(kChannelState, highColor);
    lists.channelStateImages->setObjectName(QStringLiteral("ChannelStateImages"));
    return lists;
}

void ReloadImageStrips(TBildStreifen& lists, bool highColor) {
    Fill(*lists.imageList, kToolbar, highColor);
    Fill(*lists.gutterImages, kConsole, highColor);
    Fill(*lists.channelStateImages, kChannelState, highColor);
}

bool EchtfarbenBilder(int colorCapability, bool highColor) {
    return colorCapability == 2 && highColor;
}

std::vector<QPixmap> GutterPixmaps(const TTKCustomImageList& gutterImages) {
    // Slot 0 is filled with a null pixmap and the loop starts at 1, so picture 0 of the strip is
    // never used. The result has Count() entries, or one entry when the list is empty.
    std::vector<QPixmap> pixmaps{QPixmap()};
    for (int index = 1; index < gutterImages.Count(); ++index) {
        pixmaps.push_back(gutterImages.Image(index));
    }
    return pixmaps;
}

QImage LoadDeviceLight(bool notReady) {
    return LoadBitmapResource(notReady ? QStringLiteral("GeraeteStatus2") : QStringLiteral("GeraeteStatus1"));
}

} // namespace quarn
