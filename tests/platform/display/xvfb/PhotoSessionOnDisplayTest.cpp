// A person edits a photo from start to finish in one run of the program, on
// the display, from the menus, tools and palettes: a 3000 x 2000 photo
// (ImageMagick's plasma with words on it, its levels squeezed) opened from
// the command line; Quality > Zuvidez Aro; a crop with Size > Trim; Rotate
// Right; Photo Size to 50 percent; the top third marqueed and its colour
// taken away with Hue/Saturation; a brush stroke that the selection clips;
// the selection inverted and Gaussian Blur on the rest; words from the type
// tool, on a layer of their own; Save As the program's own format; Close; Open; Flatten Image; Save As JPEG and TIFF; Exit. Every
// step keeps a screenshot and is checked by the numbers a person would see
// change. At the end djpeg, tiffinfo and tifftopnm and the program's own
// reader (kqconvert) agree on the files' size and pixels, and the native
// file holds the two layers.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/platform/display/xvfb/ProgramOnDisplay.h"

namespace {

using namespace program_on_display;
namespace fs = std::filesystem;

constexpr int kPhotoWidth = 3000, kPhotoHeight = 2000;

struct Box {
  int left = 0, top = 0, right = 0, bottom = 0;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
};

int Red(uint32_t p) { return int((p >> 16) & 0xFF); }
int Green(uint32_t p) { return int((p >> 8) & 0xFF); }
int Blue(uint32_t p) { return int(p & 0xFF); }
int Spread(uint32_t p) {
  return std::max({Red(p), Green(p), Blue(p)}) - std::min({Red(p), Green(p), Blue(p)});
}
bool Ant(uint32_t p) { return (p & 0xFFFFFF) == 0 || (p & 0xFFFFFF) == 0xFFFFFF; }

// The mean colour spread (0 for grey) over a rectangle of a screenshot.
double MeanSpread(const PngImage& shot, const Box& b) {
  double sum = 0;
  int n = 0;
  for (int y = b.top; y < b.bottom; ++y)
    for (int x = b.left; x < b.right; ++x, ++n) sum += Spread(PixelAt(shot, x, y));
  return n > 0 ? sum / n : 0;
}

// The share of a rectangle's pixels in clear colour (a spread over 30).
double ColourfulShare(const PngImage& shot, const Box& b) {
  int n = 0, colourful = 0;
  for (int y = b.top; y < b.bottom; ++y)
    for (int x = b.left; x < b.right; ++x, ++n) colourful += Spread(PixelAt(shot, x, y)) > 30;
  return n > 0 ? double(colourful) / n : 0;
}

// Samples of a rectangle near black: none while the photo's levels are
// squeezed (its words are white).
int Extremes(const PngImage& shot, const Box& b) {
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
int ChangedApartFromAnts(const PngImage& a, const PngImage& b, const Box& r) {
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
Box PhotoBox(const PngImage& s) {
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
std::pair<int, int> PopoutButton(const PngImage& s) {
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
fs::path FileNamed(const fs::path& folder, const std::string& name) {
  const auto lower = [](std::string t) {
    for (char& c : t) c = char(std::tolower(static_cast<unsigned char>(c)));
    return t;
  };
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error))
    if (lower(entry.path().filename().string()) == lower(name)) return entry.path();
  return {};
}

std::string FileText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The layer count of a native file: after the 26-byte header, the colour
// table and the image resources (each behind its 32-bit length), the layer
// section's length, the layer information's length and the 16-bit count
// (negative when the merged transparency is kept), all big-endian.
int NativeLayerCount(const fs::path& path) {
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

Samples ReadPpm(const fs::path& path) {
  Samples s;
  s.rgb = PpmSamples(path, s.width, s.height);
  return s;
}

// Mean and largest difference of two pictures of the same size.
struct Difference {
  double mean = 1e9;
  int largest = 256;
};
Difference Compare(const Samples& a, const Samples& b) {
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
  // name typed, Save, and the options box that follows (if any) answered.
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
    Type(name, 30);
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

TEST_F(PhotoSessionOnDisplay, APhotoEditedFromStartToFinishSavesAndReadsBackAlike) {
  for (const char* tool : {"/usr/bin/djpeg", "/usr/bin/tiffinfo", "/usr/bin/tifftopnm"})
    if (access(tool, X_OK) != 0) GTEST_SKIP() << tool << " is missing (see devtools/packages.txt)";
  if (std::system("command -v convert > /dev/null 2>&1") != 0) GTEST_SKIP() << "ImageMagick's convert is missing";
  folder_ = fs::path(kOutput) / "photo-session-files";
  fs::remove_all(folder_);
  fs::create_directories(folder_);
  const fs::path photo = folder_ / "summer photo.jpg";
  // A real-looking photo: plasma clouds with words, its levels squeezed into
  // the middle (as a dull photo has them), 72 pixels an inch.
  const std::string make = "convert -seed 78 -size " + std::to_string(kPhotoWidth) + "x" +
                           std::to_string(kPhotoHeight) +
                           " plasma:fractal -blur 0x2 +level 25%,75% "
                           "-font /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf -pointsize 220 -fill white "
                           "-annotate +250+700 'Summer 2026' -density 72 -units PixelsPerInch -quality 92 '" +
                           photo.string() + "'";
  ASSERT_EQ(std::system(make.c_str()), 0) << "ImageMagick could not make the photo";
  START_PROGRAM("photo-session", "'" + photo.string() + "'");

  // Opened: the whole photo at a quarter of its size.
  PngImage opened;
  Box box;
  ASSERT_TRUE(ShotUntil(*server_, name_ + "-opened", opened, [&](const PngImage& s) {
    box = PhotoBox(s);
    return box.Width() > 600;
  }, std::chrono::seconds(120))) << "the photo does not show (see " << name_ << "-opened.png)";
  opened = Step("opened");
  box = PhotoBox(opened);
  const double zoom = double(kPhotoWidth) / box.Width();
  ASSERT_NEAR(zoom, 4.0, 0.02) << "the photo does not show at 25 % (see " << name_ << "-opened.png)";
  ASSERT_NEAR(box.Height() * zoom, kPhotoHeight, 8);
  const Box inner{box.left + 2, box.top + 2, box.right - 2, box.bottom - 2};
  EXPECT_EQ(Extremes(opened, inner), 0) << "the photo's levels are not squeezed (see " << name_ << "-opened.png)";

  // 1. Quality > Zuvidez Aro: the levels are stretched: near-black samples
  // show.
  Tool("key alt+q");
  Step("quality-menu");
  Tool("key z");
  PngImage levelled;
  EXPECT_TRUE(ShotUntil(*server_, name_ + "-levelled", levelled,
                        [&](const PngImage& s) { return Extremes(s, inner) > inner.Width() * inner.Height() / 100; },
                        std::chrono::seconds(120)))
      << "Zuvidez Aro did not stretch the levels (see " << name_ << "-levelled.png)";
  levelled = Step("levelled");

  // 2. Size > Trim, a box dragged from a tenth in at the top left to a
  // tenth in at the right and three tenths up from the bottom, a click
  // inside it: the window shows the box's part, 80 % of the width and 60 %
  // of the height.
  Tool("key alt+z");
  Step("size-menu");
  Tool("key t");
  Step("trim-chosen", true);
  const Box crop{box.left + box.Width() / 10, box.top + box.Height() / 10, box.right - box.Width() / 10,
                 box.bottom - box.Height() * 3 / 10};
  Tool(At(crop.left, crop.top) + " mousedown 1 sleep 0.2 " + At((crop.left + crop.right) / 2, crop.top + 20) +
       " sleep 0.2 " + At(crop.right, crop.bottom) + " sleep 0.3 mouseup 1");
  // The crop box shows, its outline marching.
  const PngImage cropBox = StepApartFromOutline("crop-box", crop);
  EXPECT_GT(Changed(levelled, cropBox, crop.left - 2, crop.top - 2, crop.right + 3, crop.top + 3), crop.Width() / 4)
      << "no crop box (see " << name_ << "-crop-box.png)";
  Tool(At((crop.left + crop.right) / 2, (crop.top + crop.bottom) / 2) + " click 1");
  PngImage cropped;
  ASSERT_TRUE(ShotUntil(*server_, name_ + "-cropped", cropped, [&](const PngImage& s) {
    return PhotoBox(s).Width() > 0 && PhotoBox(s).Width() < box.Width() - 40;
  }, std::chrono::seconds(120))) << "the photo was not cropped (see " << name_ << "-cropped.png)";
  cropped = Step("cropped");
  const Box afterCrop = PhotoBox(cropped);
  EXPECT_NEAR(afterCrop.Width(), crop.Width(), 2);
  EXPECT_NEAR(afterCrop.Height(), crop.Height(), 2);

  // 3. Orientation > Rotate Right: the window shows a tall picture (with
  // scroll bars: it no longer fits).
  Tool("key alt+o");
  Step("orientation-menu");
  Tool("key r");
  PngImage turned;
  ASSERT_TRUE(ShotUntil(*server_, name_ + "-turned", turned, [&](const PngImage& s) {
    const Box b = PhotoBox(s);
    return b.Height() > b.Width() * 3 / 2;
  }, std::chrono::seconds(120))) << "the photo was not turned (see " << name_ << "-turned.png)";
  turned = Step("turned");

  // 4. Size > Photo Size: File Size Fixed off, the width in percent, 50:
  // the picture shows at half the size, turned: the crop's height by its
  // width, halved.
  Tool("key alt+z");
  Step("size-menu-again");
  Tool("key s");
  Caption dialog = DialogUp("photo-size");
  Step("photo-size");
  Tool("key alt+f");
  Step("file-size-free");
  // Alt+W to the width, Tab to its unit popup, Home for percent, back to
  // the width and 50 typed.
  Tool("key alt+w");
  Tool("key Tab");
  Tool("key Home");
  Step("percent");
  Tool("key shift+Tab");
  Tool("key ctrl+a");
  Tool("type --delay 30 50");
  Tool("key Tab");
  Step("half-typed");
  Tool("key Return");
  PngImage halved = DialogGone("halved");
  box = PhotoBox(halved);
  EXPECT_NEAR(box.Width(), crop.Height() / 2.0, 2) << "(see " << name_ << "-halved.png)";
  EXPECT_NEAR(box.Height(), crop.Width() / 2.0, 2);
  ASSERT_GT(box.Width(), 60);
  const int third = box.top + box.Height() / 3;
  const Box top{box.left + 3, box.top + 3, box.right - 3, third - 3};
  const Box rest{box.left + 3, third + 3, box.right - 3, box.bottom - 3};
  const double colourful = MeanSpread(halved, top);
  EXPECT_GT(colourful, 20) << "the photo shows no colour (see " << name_ << "-halved.png)";

  // 5. Select > Selection Tools > Rectangle (Ctrl+M) and a drag over the
  // top third: ants along its lower edge.
  Tool("key ctrl+m");
  Step("marquee-chosen");
  Tool(At(box.left + 1, box.top + 1) + " mousedown 1 sleep 0.2 " + At(box.left + box.Width() / 2, third - 20) +
       " sleep 0.2 " + At(box.right - 2, third) + " sleep 0.3 mouseup 1");
  PngImage marqueed;
  EXPECT_TRUE(ShotUntil(*server_, name_ + "-marqueed", marqueed, [&](const PngImage& s) {
    int ants = 0;
    for (int y = third - 2; y <= third + 2; ++y)
      for (int x = box.left + 4; x < box.right - 4; ++x) ants += Ant(PixelAt(s, x, y)) ? 1 : 0;
    return ants > box.Width() / 2;
  })) << "no ants along the top third (see " << name_ << "-marqueed.png)";
  marqueed = Step("marqueed", true);

  // 6. Quality > Hue/Saturation (Ctrl+U), Saturation -100, OK: the top
  // third turns grey, the rest keeps its colours.
  Tool("key ctrl+u");
  dialog = DialogUp("hue-saturation");
  Step("hue-saturation", true);
  Tool(At(dialog.left - 1 + 405, dialog.top + 18 + 78) + " click --repeat 2 1");
  Tool("key ctrl+a");
  Tool("type --delay 30 -- -100");
  Tool("key Tab");
  Step("saturation-typed", true);
  Tool("key Return");
  PngImage grey = DialogGone("grey", true);
  EXPECT_LT(MeanSpread(grey, top), 3) << "the top third is not grey (see " << name_ << "-grey.png)";
  EXPECT_LT(ChangedApartFromAnts(marqueed, grey, rest), rest.Width() * rest.Height() / 100)
      << "Hue/Saturation changed the photo outside the selection (see " << name_ << "-grey.png)";

  // 7. Tools > Brush (Ctrl+J) and a stroke down the whole photo: the paint
  // shows only in the selection.
  Tool("key ctrl+j");
  const PngImage chosen = Step("brush-chosen", true);
  const int strokeX = box.left + box.Width() / 6;
  // The Brush hint opens over the top of the photo: the stroke starts below
  // it, where the photo shows as before.
  int clearTop = top.top;
  for (int y = top.top; y < top.bottom - 3; ++y)
    if ((PixelAt(chosen, strokeX, y) & 0xFFFFFF) != (PixelAt(grey, strokeX, y) & 0xFFFFFF)) clearTop = y + 1;
  ASSERT_LT(clearTop + 20, top.bottom) << "the Brush hint covers the top third (see " << name_
                                       << "-brush-chosen.png)";
  Tool(At(strokeX, clearTop + 4) + " mousedown 1");
  for (int y = clearTop + 14; y < box.bottom - 6; y += 10) Tool(At(strokeX, y));
  Tool("mouseup 1");
  // The brush's outline follows the pointer: the pointer leaves the photo.
  Tool(At(box.right + 80, box.bottom - 20));
  PngImage painted = Step("painted", true);
  const Box strokeTop{strokeX - 2, clearTop + 6, strokeX + 3, top.bottom};
  const Box strokeRest{strokeX - 2, rest.top, strokeX + 3, rest.bottom};
  EXPECT_GT(ChangedApartFromAnts(grey, painted, strokeTop), strokeTop.Width() * strokeTop.Height() / 2)
      << "no paint along the stroke in the selection (see " << name_ << "-painted.png)";
  EXPECT_EQ(ChangedApartFromAnts(grey, painted, strokeRest), 0)
      << "paint outside the selection (see " << name_ << "-painted.png)";

  // 8. Select > Invert (Ctrl+I), then Effects > Blur > Gaussian Blur with a
  // radius of 4: the rest softens, the top third stays.
  Tool("key ctrl+i");
  Step("inverted", true);
  Tool("key alt+c");
  Step("effects-menu", true);
  Tool("key Up Up Up Up Up Right");
  Step("blur-menu", true);
  Tool("key Down Down Return");
  DialogUp("gaussian-blur");
  Step("gaussian-blur", true);
  Tool("key ctrl+a");
  Tool("type 4");
  Tool("key Return");
  PngImage blurred = DialogGone("blurred", true);
  EXPECT_GT(ChangedApartFromAnts(painted, blurred, rest), rest.Width() * rest.Height() / 3)
      << "the blur does not show outside the top third (see " << name_ << "-blurred.png)";
  EXPECT_LT(ChangedApartFromAnts(painted, blurred, top), top.Width() * top.Height() / 100)
      << "the blur reached into the top third (see " << name_ << "-blurred.png)";

  // 9. View > Palettes > Show Layers; Tools > Text (Ctrl+T): the size 72,
  // "Hello", OK: the words float on a layer of their own, which the palette
  // shows; the tip that follows goes with a click on its text, and Select >
  // None drops the words there.
  Tool("key alt+v");
  Tool("sleep 0.3 key p sleep 0.3");
  Tool("key Down Down Down Down Down Return");
  PngImage withPalette;
  ASSERT_TRUE(ShotUntil(*server_, name_ + "-layers-palette", withPalette,
                        [&](const PngImage& s) { return PopoutButton(s).first >= 0; }))
      << "the Layers palette does not show (see " << name_ << "-layers-palette.png)";
  withPalette = Step("layers-palette", true);
  const auto [popX, popY] = PopoutButton(withPalette);
  ASSERT_GE(popX, 0) << "(see " << name_ << "-layers-palette.png)";
  const Box paletteRows{popX - 205, popY + 70, popX + 2, popY + 200};
  Tool("key ctrl+t");
  dialog = DialogUp("type-dialog");
  Step("type-dialog", true);
  Tool("key alt+s ctrl+a");
  Tool("type --delay 30 72");
  Tool(At(dialog.left + 229, dialog.top + 257) + " click 1");
  Type("Hello", 60);
  Step("typed", true);
  Tool("key Return");
  PngImage typed;
  ASSERT_TRUE(ShotUntil(*server_, name_ + "-hello", typed, [&](const PngImage& s) {
    return ActiveCaption(s).top != dialog.top || ActiveCaption(s).left != dialog.left;
  }, std::chrono::seconds(60))) << "the type dialog stays (see " << name_ << "-hello.png)";
  typed = Step("hello", true);
  if (const Caption card = ActiveCaption(typed); card.top >= 0 && !FramesCaption(card)) {
    Tool(At(card.left + 60, card.top + 30) + " click 1");
    typed = Step("tip-closed", true);
  }
  EXPECT_GT(Changed(withPalette, typed, paletteRows.left, paletteRows.top, paletteRows.right, paletteRows.bottom),
            200)
      << "the Layers palette shows no layer for the words (see " << name_ << "-hello.png)";
  Tool("key ctrl+d");
  PngImage worded = Step("worded");
  EXPECT_GT(Changed(blurred, worded, box.left, box.top, box.right, box.bottom), 30)
      << "no words on the photo (see " << name_ << "-worded.png)";

  // 10. File > Save As, the program's own type (first in the list): the
  // layers are kept.
  const fs::path native = SaveAs("save-native", "Home", "session", "session.kqd", false);
  ASSERT_FALSE(native.empty());
  EXPECT_EQ(NativeLayerCount(native), 2) << native;
  PngImage saved = Step("native-saved");

  // 11. File > Close (Ctrl+W): the window goes.
  Tool("key ctrl+w");
  PngImage closed;
  EXPECT_TRUE(ShotUntil(*server_, name_ + "-closed", closed, [&](const PngImage& s) {
    return PhotoBox(s).Width() == 0;
  }, std::chrono::seconds(60))) << "the document stays open (see " << name_ << "-closed.png)";
  closed = Step("closed");

  // 12. File > Open (Ctrl+O), the native file's name, Enter: the photo
  // shows as it was saved, and the Layers palette shows its two layers.
  Tool("key ctrl+o");
  DialogUp("open-dialog");
  Step("open-dialog");
  Type(InsideName(native), 20);
  Tool("key Return");
  PngImage reopened;
  ASSERT_TRUE(ShotUntil(*server_, name_ + "-reopened", reopened, [&](const PngImage& s) {
    return PhotoBox(s).Width() > 0;
  }, std::chrono::seconds(120))) << "the native file does not open (see " << name_ << "-reopened.png)";
  reopened = Step("reopened");
  // The palette draws its rows' thumbnails at idle, one layer a pass, once
  // a second has gone by without a change: until then they show hatched,
  // and on a busy machine the screen may settle before that second is over.
  if (Changed(saved, reopened, paletteRows.left, paletteRows.top, paletteRows.right, paletteRows.bottom) >= 50)
    ShotUntil(*server_, name_ + "-reopened", reopened, [&](const PngImage& s) {
      return Changed(saved, s, paletteRows.left, paletteRows.top, paletteRows.right, paletteRows.bottom) < 50;
    }, std::chrono::seconds(30));
  // The window opens at the zoom that fits the photo now: the same shape,
  // the top third grey but for the stroke and the words, the rest in colour.
  const Box again = PhotoBox(reopened);
  ASSERT_GT(again.Width(), 0);
  EXPECT_NEAR(double(again.Height()) / again.Width(), double(box.Height()) / box.Width(), 0.03)
      << "(see " << name_ << "-reopened.png)";
  const int thirdAgain = again.top + again.Height() / 3;
  EXPECT_LT(ColourfulShare(reopened, {again.left + 6, again.top + 6, again.right - 8, thirdAgain - 6}), 0.15)
      << "(see " << name_ << "-reopened.png)";
  EXPECT_GT(ColourfulShare(reopened, {again.left + 3, thirdAgain + 6, again.right - 3, again.bottom - 3}), 0.3)
      << "(see " << name_ << "-reopened.png)";
  EXPECT_LT(Changed(saved, reopened, paletteRows.left, paletteRows.top, paletteRows.right, paletteRows.bottom),
            50)
      << "the Layers palette shows other layers (see " << name_ << "-reopened.png)";

  // 13. The palette's menu > Flatten Image (its last item): one layer; the
  // photo looks the same.
  PaletteMenu("flatten", "Up Return");
  if (HasFatalFailure()) return;
  PngImage flat = Step("flat");
  EXPECT_GT(Changed(reopened, flat, paletteRows.left, paletteRows.top, paletteRows.right, paletteRows.bottom),
            200)
      << "the Layers palette still shows two layers (see " << name_ << "-flat.png)";
  EXPECT_LT(Changed(reopened, flat, again.left, again.top, again.right, again.bottom),
            again.Width() * again.Height() / 100)
      << "flattening changed the photo (see " << name_ << "-flat.png)";

  // 14. Save As JPEG (third in the list) and TIFF, each with its options
  // box; then Exit, which asks nothing.
  const fs::path jpeg = SaveAs("save-jpeg", "alt+Down Home Down Down Return", "final", "final.jpg", true);
  const fs::path tiff = SaveAs("save-tiff", "t", "final", "final.tif", true);
  ASSERT_FALSE(jpeg.empty());
  ASSERT_FALSE(tiff.empty());
  Tool("key ctrl+q");
  EXPECT_TRUE(WaitFor([&] { return running_->Ended() >= 0; }, std::chrono::seconds(60)))
      << "the program did not end (see " << name_ << "-exit.png)";
  EXPECT_EQ(running_->code_, 0) << "(see " << Log() << ")";

  // The files: the crop's size turned and halved, read alike by djpeg,
  // tiffinfo and tifftopnm and by the program's own reader.
  const auto run = [](const std::string& command) { return std::system(command.c_str()); };
  const std::string kqconvert = std::string(LUMI_BIN_DIR) + "/kqconvert";
  ASSERT_EQ(run("/usr/bin/djpeg -pnm '" + jpeg.string() + "' > '" + (folder_ / "djpeg.ppm").string() + "'"), 0);
  ASSERT_EQ(run("/usr/bin/tifftopnm '" + tiff.string() + "' > '" + (folder_ / "tifftopnm.ppm").string() +
                "' 2>/dev/null"),
            0);
  for (const auto& [in, out] : {std::pair{tiff, "ours-tiff.ppm"}, std::pair{jpeg, "ours-jpeg.ppm"},
                                std::pair{native, "ours-native.ppm"}})
    ASSERT_EQ(run("'" + kqconvert + "' '" + in.string() + "' '" + (folder_ / out).string() + "'"), 0) << in;
  const Samples djpeg = ReadPpm(folder_ / "djpeg.ppm"), tifftopnm = ReadPpm(folder_ / "tifftopnm.ppm"),
                oursTiff = ReadPpm(folder_ / "ours-tiff.ppm"), oursJpeg = ReadPpm(folder_ / "ours-jpeg.ppm"),
                oursNative = ReadPpm(folder_ / "ours-native.ppm");
  const int width = tifftopnm.width, height = tifftopnm.height;
  EXPECT_NEAR(width, crop.Height() * zoom / 2, zoom);
  EXPECT_NEAR(height, crop.Width() * zoom / 2, zoom);
  ASSERT_EQ(run("/usr/bin/tiffinfo '" + tiff.string() + "' > '" + (folder_ / "tiffinfo.txt").string() + "' 2>&1"), 0);
  EXPECT_NE(FileText(folder_ / "tiffinfo.txt")
                .find("Image Width: " + std::to_string(width) + " Image Length: " + std::to_string(height)),
            std::string::npos)
      << FileText(folder_ / "tiffinfo.txt");
  for (const Samples* s : {&djpeg, &oursTiff, &oursJpeg, &oursNative}) {
    EXPECT_EQ(s->width, width);
    EXPECT_EQ(s->height, height);
  }
  // The TIFF is read alike to the sample; the flattened picture is the
  // native file's merged one; the JPEG is the TIFF within its compression,
  // and both decoders of it agree on the whole (they smooth the colour
  // apart at sharp edges).
  const Difference tiffs = Compare(oursTiff, tifftopnm), merged = Compare(oursNative, tifftopnm),
                   lossy = Compare(djpeg, tifftopnm), decoders = Compare(oursJpeg, djpeg);
  EXPECT_EQ(tiffs.largest, 0);
  EXPECT_LT(merged.mean, 0.5);
  EXPECT_LT(lossy.mean, 4.0);
  EXPECT_LT(decoders.mean, 1.0);
  // What the edits left: the top third grey but for the stroke and the
  // words (inside the marquee's edges), the rest in colour.
  int topColourful = 0, restColourful = 0, topCount = 0, restCount = 0;
  for (int y = 8; y < height - 8; ++y)
    for (int x = 8; x < width - 16; ++x) {
      const uint8_t* p = &tifftopnm.rgb[(size_t(y) * size_t(width) + size_t(x)) * 3];
      const bool colourful = std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]}) > 30;
      if (y < height / 3 - 8) topColourful += colourful, ++topCount;
      else if (y > height / 3 + 8) restColourful += colourful, ++restCount;
    }
  ASSERT_GT(topCount, 0);
  ASSERT_GT(restCount, 0);
  EXPECT_LT(double(topColourful) / topCount, 0.15);
  EXPECT_GT(double(restColourful) / restCount, 0.3);
}

}  // namespace
