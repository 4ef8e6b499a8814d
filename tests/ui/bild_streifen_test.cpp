// The main window's image lists from their bitmap strips: sizes and counts, where each picture sits,
// the fuchsia mask, the two colour sets, the device lights, and a screenshot of every strip.
#include "controls/Button97.h"
#include "foundation/QuarnException.h"
#include "ui/BildStreifen.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QSignalSpy>
#include <algorithm>
#include <array>
#include <gtest/gtest.h>
#include <set>
#include <vector>

namespace quarn {
namespace {

// Fuchsia with no alpha byte. Every test compares it against a pixel masked with 0xFFFFFF, so only
// the RGB part counts.
constexpr QRgb kMaske = 0xFF00FF;

// Expected geometry of one strip. The bitmap is count pictures of width by height, laid side by
// side, so it is count * width pixels wide.
struct Streifen {
    const char* name;
    int count;
    int width;
    int height;
};

// The order must match the cases in Liste: 0 is the toolbar, 1 the console gutter, 2 the channel
// state. Each name is also the bitmap resource's name.
const Streifen kStreifen[] = {
    {"ToolbarSmall", kToolbarBilder, 16, 16},
    {"Console", kGutterBilder, 8, 9},
    {"ChannelState", kKanalZustandBilder, 10, 13},
};

// Any value other than 0 or 1 falls to the channel-state list, so callers keep which within 0..2.
TTKCustomImageList& Liste(const TBildStreifen& lists, int which) {
    switch (which) {
    case 0:
        return *lists.imageList;
    case 1:
        return *lists.gutterImages;
    default:
        return *lists.channelStateImages;
    }
}

// For example, Console with highColor gives "ConsoleHigh" and without it "Console". These are the
// resource names of the two colour sets.
QString Name(const Streifen& streifen, bool highColor) {
    return QString::fromLatin1(streifen.name) + (highColor ? "High" : "");
}

// Converts to ARGB32 so that qAlpha reads the real transparency and two pictures compare equal
// regardless of the pixmap's native format.
QImage Bild(const TTKCustomImageList& list, int index) {
    return list.Image(index).toImage().convertToFormat(QImage::Format_ARGB32);
}

// True when every pixel has alpha 0, which is also the case for a 0x0 image.
bool Leer(const QImage& image) {
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) != 0) {
                return false;
            }
        }
    }
    return true;
}

// Which pixels show, as a string of '#' and '.', row after row.
std::string Umriss(const QImage& image) {
    // Rows are joined with no separator. For a 2x1 image with only the left pixel opaque, the
    // result is "#.".
    std::string outline;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            outline += qAlpha(image.pixel(x, y)) != 0 ? '#' : '.';
        }
    }
    return outline;
}

// The sixteen colours of the standard 16-colour Windows palette. Alpha is masked off, so
// 0xFFC0C0C0 counts as C0C0C0 and matches.
bool Grundfarbe(QRgb pixel) {
    static const std::set<QRgb> kSechzehn = {
        0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
        0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF,
    };
    return kSechzehn.contains(pixel & 0xFFFFFF);
}

// Coarse hue classes, just fine enough to tell the lights apart.
enum class Farbton { Grau, Gruen, Rot, Warm, Andere };

// Worked cases: (200,40,30) has a spread of 170, is not green, and 200 > 30 + 80 with 400 < 800,
// so it is Rot. Orange (255,165,0) gives 1650 against 1020, so it is Warm.
Farbton FarbtonVon(QRgb pixel) {
    const int r = qRed(pixel);
    const int g = qGreen(pixel);
    const int b = qBlue(pixel);
    // Grey is checked first, so a nearly grey pixel with a faint tint counts as Grau rather than a
    // hue.
    if (std::max({r, g, b}) - std::min({r, g, b}) < 24) {
        return Farbton::Grau;
    }
    if (g > r + 40 && g > b + 40) {
        return Farbton::Gruen;
    }
    if (r > b + 80) {
        // Red keeps little green; orange and yellow much.
        return g * 10 < r * 4 ? Farbton::Rot : Farbton::Warm;
    }
    return Farbton::Andere;
}

TEST(BildStreifen, EveryStripHoldsTheWindowsPicturesInTheirSize) {
    for (const bool highColor : {true, false}) {
        const TBildStreifen lists = LoadImageStrips(highColor);
        for (int which = 0; which < 3; ++which) {
            const Streifen& streifen = kStreifen[which];
            SCOPED_TRACE(Name(streifen, highColor).toStdString());
            const TTKCustomImageList& list = Liste(lists, which);
            EXPECT_EQ(list.Count(), streifen.count);
            EXPECT_EQ(list.Width(), streifen.width);
            EXPECT_EQ(list.Height(), streifen.height);
            // A strip drawn a few pixels too wide or too tall would lose them without a word.
            const QImage strip = LoadBitmapResource(Name(streifen, highColor));
            // The loaded strip must be exactly count pictures wide and one picture tall. Extra
            // columns or rows would otherwise be cut off unnoticed by the list.
            EXPECT_EQ(strip.size(), QSize(streifen.count * streifen.width, streifen.height));
            for (int index = 0; index < list.Count(); ++index) {
                EXPECT_EQ(list.Image(index).size(), QSize(streifen.width, streifen.height)) << index;
            }
        }
    }
}

TEST(BildStreifen, PicturesSitAtTheIndicesTheWindowUses) {
    // The window's actions, the send wizard's template menu and the channel's marks use these; the others
    // stay clear, so a strip shifted by one picture fails here.
    const std::set<int> toolbarClear = {4, 7, 8};
    const std::set<int> gutterClear = {0};
    for (const bool highColor : {true, false}) {
        SCOPED_TRACE(highColor ? "high colour" : "plain");
        const TBildStreifen lists = LoadImageStrips(highColor);
        // The channel-state list has no clear indices, so each of its pictures must show
        // something.
        for (const auto& [list, clear] : {std::pair{lists.imageList.get(), toolbarClear},
                                          std::pair{lists.gutterImages.get(), gutterClear},
                                          std::pair{lists.channelStateImages.get(), std::set<int>{}}}) {
            std::vector<QImage> shown;
            for (int index = 0; index < list->Count(); ++index) {
                const QImage image = Bild(*list, index);
                EXPECT_EQ(Leer(image), clear.contains(index)) << "picture " << index;
                if (!clear.contains(index)) {
                    for (const QImage& other : shown) {
                        EXPECT_NE(image, other) << "picture " << index << " repeats an earlier one";
                    }
                    shown.push_back(image);
                }
            }
        }
        // The lights say their state by colour: a swapped pair would read the wrong way round.
        const struct {
            TTKCustomImageList* list;
            int index;
            QPoint centre;
            Farbton farbton;
        } lights[] = {
            {lists.channelStateImages.get(), 0, {5, 7}, Farbton::Grau},
            {lists.channelStateImages.get(), 1, {5, 7}, Farbton::Gruen},
            {lists.channelStateImages.get(), 2, {5, 7}, Farbton::Warm},
            {lists.imageList.get(), 9, {8, 4}, Farbton::Rot},
            {lists.imageList.get(), 10, {8, 4}, Farbton::Grau},
            {lists.gutterImages.get(), 1, {4, 4}, Farbton::Rot},
            {lists.gutterImages.get(), 5, {4, 4}, Farbton::Gruen},
            {lists.gutterImages.get(), 6, {4, 4}, Farbton::Rot},
        };
        for (const auto& light : lights) {
            // pixel(QPoint) reads the ARGB32 picture. FarbtonVon ignores alpha, so the centre must
            // be an opaque, drawn pixel for the hue to mean anything.
            const QRgb pixel = Bild(*light.list, light.index).pixel(light.centre);
            EXPECT_EQ(FarbtonVon(pixel), light.farbton)
                << "picture " << light.index << " of a " << light.list->Width() << "-pixel list, colour "
                << std::hex << (pixel & 0xFFFFFF);
        }
    }
}

// Compares each loaded picture pixel by pixel with the bitmap it came from, at column index *
// width + x of the strip.
TEST(BildStreifen, TheMaskColourIsTransparentAndNothingElseIs) {
    for (const bool highColor : {true, false}) {
        const TBildStreifen lists = LoadImageStrips(highColor);
        for (int which = 0; which < 3; ++which) {
            const Streifen& streifen = kStreifen[which];
            SCOPED_TRACE(Name(streifen, highColor).toStdString());
            // RGB32 makes the pixel value carry only colour, so masking with 0xFFFFFF yields a
            // value directly comparable with kMaske.
            const QImage strip =
                LoadBitmapResource(Name(streifen, highColor)).convertToFormat(QImage::Format_RGB32);
            const TTKCustomImageList& list = Liste(lists, which);
            int masked = 0;
            for (int index = 0; index < list.Count(); ++index) {
                const QImage image = Bild(list, index);
                for (int y = 0; y < image.height(); ++y) {
                    for (int x = 0; x < image.width(); ++x) {
                        const QRgb drawn = strip.pixel(index * streifen.width + x, y) & 0xFFFFFF;
                        const QRgb loaded = image.pixel(x, y);
                        // A pixel is transparent exactly when it was drawn in fuchsia. ASSERT
                        // stops at the first mismatch instead of reporting every pixel.
                        ASSERT_EQ(qAlpha(loaded) == 0, drawn == kMaske)
                            << "picture " << index << " at " << x << "," << y;
                        if (drawn == kMaske) {
                            ++masked;
                        } else {
                            ASSERT_EQ(loaded & 0xFFFFFF, drawn)
                                << "picture " << index << " keeps its colours";
                        }
                    }
                }
            }
            // Requires at least one masked pixel per strip; otherwise the transparency check above
            // would pass without ever being exercised.
            EXPECT_GT(masked, 0);
        }
    }
}

TEST(BildStreifen, HighColorPicksTheOtherSetWithTheSameShapes) {
    const TBildStreifen high = LoadImageStrips(true);
    const TBildStreifen plain = LoadImageStrips(false);
    for (int which = 0; which < 3; ++which) {
        SCOPED_TRACE(kStreifen[which].name);
        const TTKCustomImageList& highList = Liste(high, which);
        const TTKCustomImageList& plainList = Liste(plain, which);
        ASSERT_EQ(highList.Count(), plainList.Count());
        // Set once any opaque pixel of the high set lies outside the sixteen colours, so one
        // shaded pixel anywhere in the strip is enough.
        bool highHasMore = false;
        for (int index = 0; index < highList.Count(); ++index) {
            const QImage highImage = Bild(highList, index);
            const QImage plainImage = Bild(plainList, index);
            // The same picture at the same place in both sets, only in other colours.
            EXPECT_EQ(Umriss(highImage), Umriss(plainImage)) << "picture " << index;
            for (int y = 0; y < plainImage.height(); ++y) {
                for (int x = 0; x < plainImage.width(); ++x) {
                    if (qAlpha(plainImage.pixel(x, y)) != 0) {
                        // Every opaque pixel of the plain set must be one of the sixteen colours.
                        ASSERT_TRUE(Grundfarbe(plainImage.pixel(x, y)))
                            << "picture " << index << " at " << x << "," << y << " in the plain set";
                    }
                    highHasMore = highHasMore ||
                                  (qAlpha(highImage.pixel(x, y)) != 0 && !Grundfarbe(highImage.pixel(x, y)));
                }
            }
        }
        EXPECT_TRUE(highHasMore) << "the high-colour set shades beyond the sixteen colours";
    }
}

TEST(BildStreifen, ReloadingSwitchesTheSetInPlaceAndTellsTheHolders) {
    TBildStreifen lists = LoadImageStrips(false);
    // The raw pointer is kept to check that reloading refills the existing list rather than
    // replacing it.
    const TTKCustomImageList* held = lists.imageList.get();
    const QImage plainConnect = Bild(*held, 0);
    // The spies must exist before the reload, or the Changed signals it emits would not be
    // counted.
    QSignalSpy changed(lists.imageList.get(), &TTKCustomImageList::Changed);
    QSignalSpy gutterChanged(lists.gutterImages.get(), &TTKCustomImageList::Changed);
    QSignalSpy channelChanged(lists.channelStateImages.get(), &TTKCustomImageList::Changed);

    ReloadImageStrips(lists, true);

    EXPECT_EQ(lists.imageList.get(), held) << "toolbars keep the list they hold";
    EXPECT_GE(changed.count(), 1);
    EXPECT_GE(gutterChanged.count(), 1);
    EXPECT_GE(channelChanged.count(), 1);
    EXPECT_EQ(held->Count(), kToolbarBilder);
    // Picture 0 must now differ from the plain picture and equal a freshly loaded high-colour one,
    // so the contents truly switched sets.
    EXPECT_NE(Bild(*held, 0), plainConnect);
    EXPECT_EQ(Bild(*held, 0), Bild(*LoadImageStrips(true).imageList, 0));
}

TEST(BildStreifen, DeviceLightsAreGreenWhenReadyAndRedWhenNot) {
    // The argument is the not-ready flag: false loads the green light and true the red one.
    const QImage ready = LoadDeviceLight(false);
    const QImage notReady = LoadDeviceLight(true);
    for (const QImage* light : {&ready, &notReady}) {
        EXPECT_EQ(light->size(), QSize(12, 12));
        // The button takes the bottom-left pixel as its transparent colour.
        EXPECT_EQ(light->pixel(0, light->height() - 1) & 0xFFFFFF, kMaske);
    }
    EXPECT_EQ(FarbtonVon(ready.pixel(6, 6)), Farbton::Gruen);
    EXPECT_EQ(FarbtonVon(notReady.pixel(6, 6)), Farbton::Rot);
}

// Loading a resource name that has no bitmap must throw rather than return an empty image.
TEST(BildStreifen, AMissingBitmapIsAnError) {
    EXPECT_THROW(LoadBitmapResource("ToolbarLarge"), QuarnException);
}

// Every strip of both sets as the window shows it and four times enlarged, on the window's colour.
TEST(BildStreifen, Screenshot) {
    constexpr int kScale = 4;
    constexpr int kGap = 8;
    constexpr int kMargin = 12;
    const QColor background = QApplication::palette().color(QPalette::Window);
    // Sized for the widest row, the enlarged toolbar: with kToolbarBilder pictures, each takes 16
    // * 4 + 8 = 72 pixels, plus 12 pixels of margin on each side.
    const int width = kMargin * 2 + kToolbarBilder * (16 * kScale + kGap);
    struct Zeile {
        QString title;
        const TTKCustomImageList* list;
    };
    const TBildStreifen high = LoadImageStrips(true);
    const TBildStreifen plain = LoadImageStrips(false);
    const std::array<QImage, 2> lights = {LoadDeviceLight(false), LoadDeviceLight(true)};
    std::vector<Zeile> zeilen;
    for (const auto& [set, lists] : {std::pair{"High", &high}, std::pair{"", &plain}}) {
        zeilen.push_back({QStringLiteral("ToolbarSmall%1").arg(set), lists->imageList.get()});
        zeilen.push_back({QStringLiteral("Console%1").arg(set), lists->gutterImages.get()});
        zeilen.push_back({QStringLiteral("ChannelState%1").arg(set), lists->channelStateImages.get()});
    }
    int height = kMargin;
    for (const Zeile& zeile : zeilen) {
        // Per row: an 18-pixel title, the strip at actual size, 6 pixels, a 14-pixel number band,
        // the enlarged strip and a gap. For Console (height 9) that is 18 + 9 + 6 + 14 + 36 + 8 =
        // 91.
        height += 18 + zeile.list->Height() + 6 + 14 + zeile.list->Height() * kScale + kGap;
    }
    // The lights row: an 18-pixel title, the button's 20-pixel height at scale 4, and the bottom
    // margin.
    height += 18 + 20 * kScale + kMargin;

    QImage sheet(width, height, QImage::Format_RGB32);
    sheet.fill(background);
    QPainter painter(&sheet);
    QFont font = painter.font();
    font.setPixelSize(12);
    painter.setFont(font);
    painter.setPen(QApplication::palette().color(QPalette::WindowText));
    int y = kMargin;
    for (const Zeile& zeile : zeilen) {
        const TTKCustomImageList& list = *zeile.list;
        painter.drawText(kMargin, y + 12, zeile.title);
        y += 18;
        // As the window shows them: side by side, four pixels apart.
        for (int index = 0; index < list.Count(); ++index) {
            // Each picture is offset by its width plus 4, so a 16-pixel picture at index 2 starts
            // at 12 + 40 = 52.
            painter.drawPixmap(kMargin + index * (list.Width() + 4), y, list.Image(index));
        }
        y += list.Height() + 6;
        const int step = list.Width() * kScale + kGap;
        for (int index = 0; index < list.Count(); ++index) {
            const int left = kMargin + index * step;
            // The number sits in the 14-pixel band, and the enlarged picture is drawn just below
            // it at y + 14.
            painter.drawText(left, y + 11, QString::number(index));
            const QImage big =
                list.Image(index).toImage().scaled(list.Width() * kScale, list.Height() * kScale);
            painter.drawImage(left, y + 14, big);
        }
        y += 14 + list.Height() * kScale + kGap;
    }
    painter.drawText(kMargin, y + 12, QStringLiteral("GeraeteStatus1, GeraeteStatus2"));
    y += 18;
    for (std::size_t index = 0; index < lights.size(); ++index) {
        // Through the status bar's button, which masks the glyph by its bottom-left pixel.
        TButton97 button;
        button.SetDisplayMode(TButtonDisplayMode::dmGlyphOnly);
        button.SetLayout(TButtonLayout::blGlyphTop);
        button.SetOpaque(false);
        button.SetSpacing(0);
        button.SetGlyph(lights[index]);
        button.resize(19, 20);
        // Filled with the window colour first, so the button's transparent parts show the
        // background when rendered rather than black.
        QImage shown(button.size(), QImage::Format_ARGB32);
        shown.fill(background);
        button.render(&shown, QPoint(), QRegion(), QWidget::DrawChildren);
        // Each light takes 19 * 5 + 24 = 119 pixels: the button at actual size, a gap, the
        // 76-pixel enlargement and spacing. The second light therefore starts at 12 + 119 = 131.
        const int left = kMargin + static_cast<int>(index) * (19 * (kScale + 1) + kGap * 3);
        painter.drawImage(left, y, shown);
        painter.drawImage(left + 19 + kGap, y, shown.scaled(shown.size() * kScale));
    }
    painter.end();

    // mkpath creates the whole directory path and succeeds if it already exists. save() then
    // reports failure through its return value.
    ASSERT_TRUE(QDir().mkpath(QUARN_BINARY_DIR "/tests/screenshots"));
    EXPECT_TRUE(sheet.save(QStringLiteral(QUARN_BINARY_DIR "/tests/screenshots/bildstreifen.png")));
}

} // namespace
} // namespace quarn
