#pragma once
// What the display tests of a whole session share: where the photo shows in
// its window, the guide windows' tabs and the palettes' buttons found on the
// screen, files read back as other programs read them, and a fixture that
// answers dialogs and saves as a person does.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "tests/platform/display/xvfb/ProgramOnDisplay.h"

namespace photo_session {

using namespace program_on_display;
namespace fs = std::filesystem;

struct Box {
  int left = 0, top = 0, right = 0, bottom = 0;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
};

inline int Red(uint32_t p) { return int((p >> 16) & 0xFF); }
inline int Green(uint32_t p) { return int((p >> 8) & 0xFF); }
inline int Blue(uint32_t p) { return int(p & 0xFF); }
inline int Spread(uint32_t p) {
  return std::max({Red(p), Green(p), Blue(p)}) - std::min({Red(p), Green(p), Blue(p)});
}
inline bool Ant(uint32_t p) { return (p & 0xFFFFFF) == 0 || (p & 0xFFFFFF) == 0xFFFFFF; }

// The mean colour spread (0 for grey) over a rectangle of a screenshot.
inline double MeanSpread(const PngImage& shot, const Box& b) {
  double sum = 0;
  int n = 0;
  for (int y = b.top; y < b.bottom; ++y)
    for (int x = b.left; x < b.right; ++x, ++n) sum += Spread(PixelAt(shot, x, y));
  return n > 0 ? sum / n : 0;
}

// The share of a rectangle's pixels in clear colour (a spread over 30).
inline double ColourfulShare(const PngImage& shot, const Box& b) {
  int n = 0, colourful = 0;
  for (int y = b.top; y < b.bottom; ++y)
    for (int x = b.left; x < b.right; ++x, ++n) colourful += Spread(PixelAt(shot, x, y)) > 30;
  return n > 0 ? double(colourful) / n : 0;
}

// Samples of a rectangle near black: none while the photo's levels are
// squeezed (its words are white).
inline int Extremes(const PngImage& shot, const Box& b) {
  int n = 0;
  for (int y = b.top; y < b.bottom; ++y)
    for (int x = b.left; x < b.right; ++x) {
      const uint32_t p = PixelAt(shot, x, y);
      for (int v : {Red(p), Green(p), Blue(p)}) n += v < 24;
    }
  return n;
}

// Pixels of a rectangle that differ between two screenshots, apart from the
// marching ants' black and white.
inline int ChangedApartFromAnts(const PngImage& a, const PngImage& b, const Box& r) {
  int n = 0;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) {
      const uint32_t p = PixelAt(a, x, y), q = PixelAt(b, x, y);
      n += p != q && !Ant(p) && !Ant(q);
    }
  return n;
}

// The photo inside the document window: the window's left edge is a column
// of the light 3-D edge, the white one and two of the face colour with the
// workspace outside it; the edges enclose the picture four pixels in, below
// the caption band (at least 15 rows: a palette's is thinner). Left, right
// and bottom are found from the edges, the top from the caption (a palette
// may cover the window's top edge).
inline Box PhotoBox(const PngImage& s) {
  const uint32_t light = SystemPixel(COLOR_3DLIGHT), white = SystemPixel(COLOR_BTNHIGHLIGHT),
                 face = SystemPixel(COLOR_BTNFACE), shadow = SystemPixel(COLOR_BTNSHADOW),
                 workspace = SystemPixel(COLOR_APPWORKSPACE), active = SystemPixel(COLOR_ACTIVECAPTION),
                 inactive = SystemPixel(COLOR_INACTIVECAPTION);
  const auto edgeAt = [&](int x, int y) {
    return PixelAt(s, x - 1, y) == workspace && PixelAt(s, x, y) == light && PixelAt(s, x + 1, y) == white &&
           PixelAt(s, x + 2, y) == face && PixelAt(s, x + 3, y) == face;
  };
  for (int x = 141; x < 700; ++x)
    for (int y = 150; y + 40 < 760; y += 4) {
      if (!edgeAt(x, y) || !edgeAt(x, y + 20) || !edgeAt(x, y + 40)) continue;
      int top = y, bottom = y;
      while (top > 0 && PixelAt(s, x, top - 1) == light) --top;
      while (bottom + 1 < s.height && PixelAt(s, x, bottom + 1) == light) ++bottom;
      int captionRows = 0, captionEnd = -1;
      for (int r = top; r < top + 40 && r < bottom; ++r) {
        const uint32_t p = PixelAt(s, x + 4, r);
        if (p == active || p == inactive) ++captionRows, captionEnd = r;
      }
      if (captionRows < 15) continue;
      // The right edge: two face pixels, the shadow, then black.
      const int row = (top + bottom) / 2;
      int right = -1;
      for (int r = x + 8; r + 1 < s.width && right < 0; ++r)
        if (PixelAt(s, r, row) == shadow && (PixelAt(s, r + 1, row) & 0xFFFFFF) == 0 &&
            PixelAt(s, r - 1, row) == face && PixelAt(s, r - 2, row) == face)
          right = r;
      if (right < 0) return {};
      // The strip of the size box and the horizontal scroll bar below the
      // photo: the box's row is the face colour and its black letters.
      const int strip = GetSystemMetrics(SM_CYHSCROLL), middle = bottom - 2 - strip / 2;
      bool sizeBox = true;
      for (int c = x + 6; c < x + 96 && sizeBox; ++c)
        sizeBox = PixelAt(s, c, middle) == face || (PixelAt(s, c, middle) & 0xFFFFFF) == 0;
      return {x + 4, captionEnd + 2, right - 2, bottom - 2 - (sizeBox ? strip : 0)};
    }
  return {};
}

// The popout button of a palette: a black triangle pointing right, columns
// of 10, 8, 6, 4 and 2 pixels, on the button's light shade. Answers a point
// on the button, or (-1, -1).
inline std::pair<int, int> PopoutButton(const PngImage& s) {
  const auto black = [&](int x, int y) { return (PixelAt(s, x, y) & 0xFFFFFF) == 0; };
  for (int y = 150; y + 12 < s.height; ++y)
    for (int x = 500; x + 6 < s.width; ++x) {
      if (PixelAt(s, x - 1, y + 4) != 0xECECEC || black(x, y - 1) || black(x, y + 10)) continue;
      bool triangle = true;
      for (int i = 0; i < 5 && triangle; ++i)
        for (int k = 0; k < 10 - 2 * i && triangle; ++k) triangle = black(x + i, y + i + k);
      if (triangle && !black(x + 1, y)) return {x + 2, y + 5};
    }
  return {-1, -1};
}

// A file of the folder whose name is the one given in any case.
inline fs::path FileNamed(const fs::path& folder, const std::string& name) {
  const auto lower = [](std::string t) {
    for (char& c : t) c = char(std::tolower(static_cast<unsigned char>(c)));
    return t;
  };
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error))
    if (lower(entry.path().filename().string()) == lower(name)) return entry.path();
  return {};
}

inline std::string FileText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The layer count of a native file: after the 26-byte header, the colour
// table and the image resources (each behind its 32-bit length), the layer
// section's length, the layer information's length and the 16-bit count
// (negative when the merged transparency is kept), all big-endian.
inline int NativeLayerCount(const fs::path& path) {
  const std::string bytes = FileText(path);
  const auto u32 = [&](size_t at) -> int64_t {
    if (at + 4 > bytes.size()) return -1;
    return int64_t(uint8_t(bytes[at])) << 24 | int64_t(uint8_t(bytes[at + 1])) << 16 |
           int64_t(uint8_t(bytes[at + 2])) << 8 | int64_t(uint8_t(bytes[at + 3]));
  };
  if (bytes.size() < 26 || bytes.compare(0, 4, "8BTG") != 0) return -1;
  size_t at = 26;
  for (int section = 0; section < 2; ++section) {
    const int64_t length = u32(at);
    if (length < 0) return -1;
    at += 4 + size_t(length);
  }
  if (u32(at) <= 0 || u32(at + 4) <= 0 || at + 10 > bytes.size()) return 0;
  const auto count = int16_t(uint16_t(uint8_t(bytes[at + 8]) << 8 | uint8_t(bytes[at + 9])));
  return std::abs(int(count));
}

struct Samples {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
};

inline Samples ReadPpm(const fs::path& path) {
  Samples s;
  s.rgb = PpmSamples(path, s.width, s.height);
  return s;
}

// Mean and largest difference of two pictures of the same size.
struct Difference {
  double mean = 1e9;
  int largest = 256;
};
inline Difference Compare(const Samples& a, const Samples& b) {
  if (a.width != b.width || a.height != b.height || a.rgb.size() != b.rgb.size() || a.rgb.empty()) return {};
  Difference d{0, 0};
  for (size_t i = 0; i < a.rgb.size(); ++i) {
    const int e = std::abs(int(a.rgb[i]) - int(b.rgb[i]));
    d.mean += e;
    d.largest = std::max(d.largest, e);
  }
  d.mean /= double(a.rgb.size());
  return d;
}

// The tabs of a guide window's or an activity's title strip, in their order
// (row by row from the top, left to right in a row): the top left corner of
// each tab's black outline, with the tab's own colour inside it (the front
// tab's or the others'). A tab that a tab drawn over it covers in part
// keeps its corner: the tabs overlap only along their sloping right edges.
// The tabs of the topmost strip are answered.
struct StripTab {
  int left = 0, top = 0;
  bool front = false;
};
inline std::vector<StripTab> StripTabs(const PngImage& s) {
  constexpr uint32_t kFrontTab = 0xFFCC99, kOtherTab = 0xEEEEEE;
  const auto black = [&](int x, int y) { return (PixelAt(s, x, y) & 0xFFFFFF) == 0; };
  std::vector<StripTab> tabs;
  for (int y = 60; y + 8 < s.height; ++y)
    for (int x = 141; x + 8 < s.width; ++x) {
      const uint32_t body = PixelAt(s, x + 1, y + 1) & 0xFFFFFF;
      if (body != kFrontTab && body != kOtherTab) continue;
      bool corner = true;
      for (int k = 0; k <= 4 && corner; ++k) corner = black(x + k, y) && black(x, y + k);
      for (int k = 1; k <= 3 && corner; ++k)
        corner = (PixelAt(s, x + k, y + 1) & 0xFFFFFF) == body && (PixelAt(s, x + 1, y + k) & 0xFFFFFF) == body;
      if (corner) tabs.push_back({x, y, body == kFrontTab});
    }
  // The strip is the topmost: its rows follow one another 16 pixels apart
  // (a control in the panels or the windows below may look like a tab).
  std::vector<StripTab> strip;
  for (const StripTab& tab : tabs) {
    const int row = tab.top - tabs.front().top;
    if (row % 16 != 0 || (row > 0 && strip.back().top < tab.top - 16)) continue;
    strip.push_back(tab);
  }
  return strip;
}

class PhotoSessionOnDisplay : public PersonAtTheDisplay {
 protected:
  // Waits for the screen to settle and keeps its shot as the step's.
  PngImage Step(const std::string& step, bool antsMayMarch = false) {
    PngImage shot;
    EXPECT_TRUE(Settled(step, shot, antsMayMarch));
    return shot;
  }
  // Waits for the screen to settle apart from a band along the edges of the
  // box given and keeps its shot as the step's: the crop box's outline,
  // drawn inverted over the photo with its corner handles, marches all the
  // time in colours that are the photo's own turned over.
  PngImage StepApartFromOutline(const std::string& step, const Box& outline) {
    constexpr int kBand = 6;
    const auto onOutline = [&](int x, int y) {
      const bool across = x >= outline.left - kBand && x <= outline.right + kBand;
      const bool down = y >= outline.top - kBand && y <= outline.bottom + kBand;
      return (across && (std::abs(y - outline.top) <= kBand || std::abs(y - outline.bottom) <= kBand)) ||
             (down && (std::abs(x - outline.left) <= kBand || std::abs(x - outline.right) <= kBand));
    };
    PngImage shot, before;
    const bool settled = WaitFor(
        [&] {
          if (!Screenshot(*server_, name_ + "-" + step, shot)) return false;
          bool same = !before.pixels.empty() && before.pixels.size() == shot.pixels.size();
          for (int y = 0; same && y < shot.height; ++y)
            for (int x = 0; same && x < shot.width; ++x)
              same = PixelAt(shot, x, y) == PixelAt(before, x, y) || onOutline(x, y);
          before = shot;
          return same;
        },
        std::chrono::seconds(60));
    EXPECT_TRUE(settled) << "the screen does not settle apart from the outline at " << step << " (see " << name_
                         << "-" << step << ".png)";
    return shot;
  }
  // The frame's caption spans the screen; a dialog's is narrower.
  static bool FramesCaption(const Caption& c) { return c.top >= 0 && c.right - c.left > 800; }
  // The active dialog's caption once one is up and the screen has settled
  // (its caption is the only long band of the active caption colour then).
  Caption DialogUp(const std::string& step, bool antsMayMarch = true) {
    PngImage shot;
    EXPECT_TRUE(ShotUntil(*server_, name_ + "-" + step, shot, [&](const PngImage& s) {
      const Caption caption = ActiveCaption(s);
      return caption.top >= 0 && !FramesCaption(caption);
    }, std::chrono::seconds(60))) << "no dialog at " << step << " (see " << name_ << "-" << step << ".png)";
    EXPECT_TRUE(Settled(step, shot, antsMayMarch));
    return ActiveCaption(shot);
  }
  // Waits until no dialog is up: the frame's caption is the active one again.
  PngImage DialogGone(const std::string& step, bool antsMayMarch = false) {
    PngImage shot;
    EXPECT_TRUE(ShotUntil(*server_, name_ + "-" + step, shot,
                          [&](const PngImage& s) { return FramesCaption(ActiveCaption(s)); },
                          std::chrono::seconds(120)))
        << "the dialog stays at " << step << " (see " << name_ << "-" << step << ".png)";
    EXPECT_TRUE(Settled(step, shot, antsMayMarch));
    return shot;
  }
  // Presses the Layers palette's popout button and picks an item of its
  // menu with the keys given.
  void PaletteMenu(const std::string& step, const std::string& keys) {
    PngImage shot = Step(step + "-palette", true);
    const auto [x, y] = PopoutButton(shot);
    ASSERT_GE(x, 0) << "no popout button on the Layers palette (see " << name_ << "-" << step << "-palette.png)";
    Tool(At(x, y) + " sleep 0.2 click 1");
    Step(step + "-menu", true);
    Tool("key " + keys);
  }
  // File > Save As: the type chosen with the keys given in its list, the
  // name typed with its folder (an opened photo is untitled: its dialog
  // opens in the current folder), Save, and the options box that follows
  // (if any) answered.
  fs::path SaveAs(const std::string& step, const std::string& typeKeys, const std::string& name,
                  const std::string& file, bool optionsBox) {
    Tool("key alt+f");
    Step(step + "-file-menu", true);
    Tool("key v");
    DialogUp(step + "-dialog");
    Step(step + "-dialog", true);
    Tool("key alt+t");
    Step(step + "-type-list", true);
    Tool("key " + typeKeys);
    Step(step + "-type-chosen", true);
    Tool("key alt+n");
    Tool("key ctrl+a");
    Type(InsideName(folder_ / name), 30);
    Step(step + "-name-typed", true);
    Tool("key Return");
    if (optionsBox) {
      Step(step + "-options", true);
      Tool("key Return");
    }
    fs::path saved;
    EXPECT_TRUE(WaitFor([&] { return !(saved = FileNamed(folder_, file)).empty() || running_->Ended() >= 0; },
                        std::chrono::seconds(120)))
        << "no " << file << " was written in " << folder_ << " (see " << Log() << ")";
    DialogGone(step + "-saved", true);
    return saved;
  }

  fs::path folder_;
};

}  // namespace photo_session
