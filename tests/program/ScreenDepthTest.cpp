// Documents on a palette screen (8 bits a pixel): each display state draws
// the shown channels as indices of its own colours, and the window's
// palette makes those colours show; 1-bit documents are drawn as bits on
// every screen.
#include <memory>

#include "color/ColorTables.h"
#include "framework/prefs/GeneralPreferences.h"
#include "platform/gdi/VirtualScreen.h"
#include "tests/program/ProgramScript.h"
#include "imageviews/DisplaySetup.h"

namespace {

using namespace program_script;

struct ScreenOfDepth {
  explicit ScreenOfDepth(int bits) { VirtualScreen::Configure(1024, 768, bits); }
  ~ScreenOfDepth() { VirtualScreen::Configure(1024, 768, 32); }
};

struct PreferencesKept {
  PreferencesRecord saved = CurrentPreferences();
  ~PreferencesKept() { CurrentPreferences() = saved; }
};

constexpr int32_t kBandWidth = 40;
constexpr uint32_t kBandColours[] = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};

// Five upright bands: black, red, green, blue and white (channel c's level).
uint8_t BandSample(int c, int32_t h) { return uint8_t(kBandColours[h / kBandWidth] >> (16 - 8 * c)); }

// A 1-bit document sets its bits (black) where the red level is 0.
void FillBands(TImageDocument* document) {
  const LongRect bounds = document->BoundsRef();
  const int32_t width = bounds.right - bounds.left, height = bounds.bottom - bounds.top;
  const bool bits = document->Depth() == 1;
  const int32_t rowBytes = bits ? (width + 7) / 8 : width;
  std::vector<uint8_t> rows(size_t(rowBytes) * size_t(height));
  ChannelPlanes planes;
  document->GetTargetChannelRefs(planes);
  for (int16_t c = 0; c < document->GetStoredChannelCount(); ++c) {
    std::fill(rows.begin(), rows.end(), uint8_t(0));
    for (int32_t v = 0; v < height; ++v)
      for (int32_t h = 0; h < width; ++h) {
        uint8_t& at = rows[size_t(v) * size_t(rowBytes) + size_t(bits ? h / 8 : h)];
        if (!bits)
          at = BandSample(c, h);
        else if (BandSample(0, h) == 0)
          at = uint8_t(at | (0x80 >> (h % 8)));
      }
    CopyPlaneRowsIn(*planes[c], bounds, rows.data(), rowBytes);
  }
  document->InvalidateAllChannels(false);
}

struct Case {
  int bits;  // of the screen
  const char* name;
  ImageMode mode;
  ChannelMaskBits shown;  // 0: the document's own
  bool channelsInColour, keepSystemPalette, diffusion;
  int32_t state;
  uint32_t colours[5];  // in the middle of each band
  bool monitorChannelsDiffer = false;
};

// An indexed document's 256 colours: blue at 0, yellow at 255 and between
// them colours darker than yellow (none of them is white or black).
void FillIndexedColours(TImageDocument* document) {
  std::array<uint8_t, 768>& table = document->ColorTable();
  for (int i = 0; i < 256; ++i) {
    table[size_t(i)] = uint8_t(i);
    table[256 + size_t(i)] = 0;
    table[512 + size_t(i)] = 128;
  }
  table[0] = 0, table[256] = 0, table[512] = 255;
  table[255] = 255, table[511] = 255, table[767] = 0;
}

TEST(ScreenDepthTest, EachDisplayStateShowsTheBandsInItsColours) {
  const Case cases[] = {
      {8, "rgb-ordered", kModeRGB, 0, false, false, false, 14,
       {0x000000, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF}},
      {8, "rgb-diffused", kModeRGB, 0, false, false, true, 15,
       {0x000000, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF}},
      {8, "grey-palette", kModeGrayscale, 0, false, false, true, 4,
       {0x000000, 0xFFFFFF, 0x000000, 0x000000, 0xFFFFFF}},
      {8, "grey-system-palette", kModeGrayscale, 0, false, true, true, 5,
       {0x000000, 0xFFFFFF, 0x000000, 0x000000, 0xFFFFFF}},
      {8, "red-grey", kModeRGB, 1, false, false, true, 4, {0x000000, 0xFFFFFF, 0x000000, 0x000000, 0xFFFFFF}},
      {8, "red-in-colour", kModeRGB, 1, true, false, true, 16, {0x000000, 0xFF0000, 0x000000, 0x000000, 0xFF0000}},
      {8, "bitmap", kModeBitmap, 0, false, false, true, 0, {0x000000, 0xFFFFFF, 0x000000, 0x000000, 0xFFFFFF}},
      {8, "green-in-colour-system-palette", kModeRGB, 2, true, true, true, 6,
       {0x000000, 0x000000, 0x00FF00, 0x000000, 0x00FF00}},
      {8, "indexed-256-colours", kModeIndexed, 0, false, false, true, 16,
       {0x0000FF, 0xFFFF00, 0x0000FF, 0x0000FF, 0xFFFF00}},
      {8, "grey-monitor-channels-differ", kModeGrayscale, 0, false, false, true, 16,
       {0x000000, 0xFFFFFF, 0x000000, 0x000000, 0xFFFFFF}, true},
      // After the palette screen: the shared 1-bit colours are made anew.
      {32, "bitmap-full-colour", kModeBitmap, 0, false, false, true, 0,
       {0x000000, 0xFFFFFF, 0x000000, 0x000000, 0xFFFFFF}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScreenOfDepth screen(c.bits);
    PreferencesKept kept;
    MonitorChannelsDiffer() = c.monitorChannelsDiffer;
    GetImageViewServices().runNewImageDialog = [&](TImageDocument* document) -> int16_t {
      document->SetImageAttributes({60, 5 * kBandWidth}, c.mode, c.mode == kModeBitmap ? 1 : 8,
                                   c.mode == kModeRGB ? 3 : 1, -108);
      if (c.mode == kModeIndexed) FillIndexedColours(document);
      return 1;
    };
    int32_t state = -1;
    std::vector<uint32_t> shown;
    EXPECT_EQ(RunScript("screen-depth", {[&] {
                                           // The display options, once the program has read its own.
                                           CurrentPreferences().channelsDisplay = c.channelsInColour;
                                           CurrentPreferences().systemPalette = c.keepSystemPalette;
                                           CurrentPreferences().diffusionDither = c.diffusion;
                                           PostMessage(GetFrameWindow(), WM_COMMAND, kNewCommandId, 0);
                                         },
                                         [&] {
                                           FillBands(FirstDocument());
                                           if (c.shown != 0) FirstView()->SetShownChannels(c.shown, true);
                                         },
                                         [&] {
                                           DrawAtIdle();
                                           SaveScreen(std::string("screen-depth-") + c.name);
                                           state = CurrentDisplayState();
                                           // At 1:1, enlarged and reduced, in the middle of each band.
                                           for (int16_t zoom : {1, 2, -2}) {
                                             FirstView()->SetZoom(zoom, true);
                                             DrawAtIdle();
                                             const POINT at = ViewOnScreen(FirstView());
                                             for (int32_t band = 0; band < 5; ++band) {
                                               const int32_t x = band * kBandWidth + kBandWidth / 2;
                                               shown.push_back(zoom > 0 ? ScreenPixel(at.x + x * zoom, at.y + 30 * zoom)
                                                                        : ScreenPixel(at.x + x / 2, at.y + 15));
                                             }
                                           }
                                         }}),
              0);
    MonitorChannelsDiffer() = false;
    EXPECT_EQ(state, c.state);
    std::vector<uint32_t> expected;
    for (int i = 0; i < 3; ++i) expected.insert(expected.end(), std::begin(c.colours), std::end(c.colours));
    EXPECT_EQ(shown, expected);
  }
}

// A forced set-up that brings the window a palette of other colours erases
// what the view shows (it is drawn anew at idle); the same palette again
// leaves the view as it is.
TEST(ScreenDepthTest, APaletteOfOtherColoursErasesTheViewUntilItIsDrawnAgain) {
  ScreenOfDepth screen(8);
  PreferencesKept kept;
  AnswerNewImage(60, 5 * kBandWidth);
  std::vector<uint32_t> red;  // the red band: drawn, same palette, other palette, drawn again
  EXPECT_EQ(RunScript("palette-change", {[&] {
                                            CurrentPreferences().channelsDisplay = 1;
                                            CurrentPreferences().systemPalette = 0;
                                            PostMessage(GetFrameWindow(), WM_COMMAND, kNewCommandId, 0);
                                          },
                                          [&] { FillBands(FirstDocument()); },
                                          [&] {
                                            DrawAtIdle();
                                            const POINT at = ViewOnScreen(FirstView());
                                            auto sample = [&] { red.push_back(ScreenPixel(at.x + 60, at.y + 30)); };
                                            sample();
                                            FirstView()->UpdateDisplay(true);
                                            sample();
                                            FirstView()->SetShownChannels(1, true);
                                            sample();
                                            DrawAtIdle();
                                            sample();
                                          }}),
            0);
  EXPECT_EQ(red, (std::vector<uint32_t>{0xFF0000, 0xFF0000, 0x808080, 0xFF0000}));
}

}  // namespace
