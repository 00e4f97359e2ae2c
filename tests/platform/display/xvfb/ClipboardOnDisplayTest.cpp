// The clipboard and dropped files with other programs on the same display,
// as a person meets them: a part of a photo copied with Ctrl+C is read by
// xclip as a BMP holding those pixels; a PNG that xclip puts on the
// clipboard pastes in with Ctrl+V once the program is active again; Cut
// leaves the background colour. A file dragged from another program (an
// XDND drag source of the test's own) opens; two at once, or one while a
// photo is worked on, give an alert, and one while a dialog is up is
// refused; and a copy pastes into the document in front (the other one a
// copy of the photo in a new document).
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/platform/display/xvfb/GradientPhoto.h"
#include "tests/platform/display/xvfb/PhotoOnDisplay.h"
#include "tests/platform/display/xvfb/ProgramOnDisplay.h"
#include "tests/platform/display/xvfb/XdndSource.h"

namespace {

using namespace program_on_display;
using gradient_photo::Box;
using gradient_photo::PhotoBox;
using xdnd_source::FileDrag;
using xdnd_source::FileUrl;
namespace fs = std::filesystem;

class ClipboardOnDisplay : public photo_on_display::PersonWithAPhoto {
 protected:
  // xclip's output for the clipboard in the type given, in a file of the
  // test's folder; empty when there is none.
  std::string Clipboard(const std::string& type, const std::string& file) {
    const fs::path path = folder_ / file;
    if (server_->Run("timeout 20 /usr/bin/xclip -selection clipboard -o -t '" + type + "' > '" + path.string() +
                     "' 2>/dev/null") != 0)
      return "";
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // The samples of a file as the program reads it (kqconvert), or as
  // ImageMagick does.
  std::vector<uint8_t> Samples(const fs::path& file, bool ours, int& width, int& height) {
    const fs::path ppm = folder_ / (file.filename().string() + ".ppm");
    const std::string command =
        ours ? "'" + std::string(LUMI_BIN_DIR) + "/kqconvert' '" + file.string() + "' '" + ppm.string() + "'"
             : "/usr/bin/convert '" + file.string() + "' 'ppm:" + ppm.string() + "'";
    EXPECT_EQ(std::system((command + " 2>/dev/null").c_str()), 0) << command;
    return PpmSamples(ppm, width, height);
  }
  // The person works in another program for a moment and comes back.
  void SwitchAwayAndBack() {
    Display* d = XOpenDisplay(server_->Name().c_str());
    ASSERT_NE(d, nullptr);
    const unsigned long root = DefaultRootWindow(d);
    XCloseDisplay(d);
    Tool("windowfocus --sync " + std::to_string(root));
    Tool("search --onlyvisible --classname lumicrafter windowfocus --sync %1");
  }
  void Drag(int x0, int y0, int x1, int y1) {
    Tool(At(x0, y0));
    Tool("mousedown 1");
    Tool(At((x0 + x1) / 2, (y0 + y1) / 2));
    Tool(At(x1, y1));
    Tool("mouseup 1");
  }
  static int Count(const PngImage& shot, const Box& in, uint32_t colour) {
    int n = 0;
    for (int y = in.top; y < in.bottom; ++y)
      for (int x = in.left; x < in.right; ++x) n += (PixelAt(shot, x, y) & 0xFFFFFF) == colour;
    return n;
  }
};

TEST_F(ClipboardOnDisplay, CopiedPixelsReachOtherProgramsAndTheirPicturesPasteIn) {
  if (access("/usr/bin/xclip", X_OK) != 0 || access("/usr/bin/convert", X_OK) != 0)
    GTEST_SKIP() << "xclip or ImageMagick is missing (see devtools/packages.txt)";
  PngImage opened;
  Box photo;
  OPEN_PHOTO("clipboard-on-display", gradient_photo::Named("the photo.jpg"), opened, photo);

  // A rectangle of the photo, Ctrl+C: another program reads it as a BMP of
  // the photo's pixels there.
  Tool("key alt+s");
  Tool("key s");
  Tool("key r");
  const int left = 40, top = 30;
  Drag(photo.left + left, photo.top + top, photo.left + 120, photo.top + 90);
  PngImage step;
  ASSERT_TRUE(Settled("selected", step, true));
  Tool("key ctrl+c");
  ASSERT_TRUE(WaitFor([&] { return Clipboard("TARGETS", "targets.txt").find("image/bmp") != std::string::npos; },
                      std::chrono::seconds(30)))
      << "nothing offered on the clipboard (see " << Log() << ")";
  const std::string targets = Clipboard("TARGETS", "targets.txt");
  EXPECT_NE(targets.find("image/tiff"), std::string::npos) << targets;
  EXPECT_NE(targets.find("image/jpeg"), std::string::npos) << targets;
  ASSERT_FALSE(Clipboard("image/bmp", "copied.bmp").empty());
  int width = 0, height = 0, photoWidth = 0, photoHeight = 0;
  const std::vector<uint8_t> copied = Samples(folder_ / "copied.bmp", false, width, height);
  const std::vector<uint8_t> whole = Samples(folder_ / "the photo.jpg", true, photoWidth, photoHeight);
  ASSERT_EQ(photoWidth, gradient_photo::kWidth);
  EXPECT_GE(width, 80);
  EXPECT_LE(width, 81);
  EXPECT_GE(height, 60);
  EXPECT_LE(height, 61);
  ASSERT_EQ(copied.size(), size_t(width) * size_t(height) * 3);
  int differing = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width * 3; ++x)
      differing += copied[size_t(y * width * 3 + x)] != whole[size_t((top + y) * photoWidth * 3 + left * 3 + x)];
  EXPECT_EQ(differing, 0) << "the BMP does not hold the selected pixels";
  // The TIFF another program gets holds them too.
  ASSERT_FALSE(Clipboard("image/tiff", "copied.tif").empty());
  int tiffWidth = 0, tiffHeight = 0;
  EXPECT_EQ(Samples(folder_ / "copied.tif", false, tiffWidth, tiffHeight), copied);

  // Cut: the rectangle shows the background colour (white).
  Tool("key ctrl+x");
  PngImage cut;
  const Box inside{photo.left + left + 2, photo.top + top + 2, photo.left + 118, photo.top + 88};
  const int area = (inside.right - inside.left) * (inside.bottom - inside.top);
  EXPECT_TRUE(ShotUntil(*server_, name_ + "-cut", cut, [&](const PngImage& s) {
    return Count(s, inside, 0xFFFFFF) == area;
  })) << "the cut part is not the background colour (see " << name_ << "-cut.png)";
  EXPECT_EQ(Count(cut, {photo.left, photo.top, photo.right, photo.top + top - 2}, 0xFFFFFF), 0);

  // A PNG another program puts on the clipboard pastes in with Ctrl+V once
  // the person comes back to the program: centred, as a floating selection.
  ASSERT_EQ(std::system(("/usr/bin/convert -size 40x30 xc:'#FF00FF' -fill black -draw 'rectangle 0,0 9,9' '" +
                         (folder_ / "theirs.png").string() + "'")
                            .c_str()),
            0);
  ASSERT_EQ(server_->Run("/usr/bin/xclip -selection clipboard -t image/png -i '" + (folder_ / "theirs.png").string() +
                         "'"),
            0);
  SwitchAwayAndBack();
  Tool("key ctrl+d");
  Tool("key ctrl+v");
  PngImage pasted;
  EXPECT_TRUE(ShotUntil(*server_, name_ + "-pasted", pasted, [&](const PngImage& s) {
    // Less the float's marching ants along its edge.
    return Count(s, photo, 0xFF00FF) >= 800 && Count(s, photo, 0) >= 60;
  })) << "the other program's picture does not show (see " << name_ << "-pasted.png)";
  // Centred in the photo: its middle is the picture's.
  EXPECT_EQ(PixelAt(pasted, (photo.left + photo.right) / 2 + 5, (photo.top + photo.bottom) / 2 + 5) & 0xFFFFFF,
            0xFF00FFu);
}

TEST_F(ClipboardOnDisplay, AWholePhotoOfAnySizeIsCopiedOutToOtherPrograms) {
  if (access("/usr/bin/xclip", X_OK) != 0 || access("/usr/bin/cjpeg", X_OK) != 0)
    GTEST_SKIP() << "xclip or cjpeg is missing (see devtools/packages.txt)";
  // A 5120 x 2880 photo: its DIB (44 MB) is far larger than the program's
  // own clipboard takes.
  const int width = 5120, height = 2880;
  folder_ = fs::path(kOutput) / "clipboard-large-copy-files";
  fs::remove_all(folder_);
  fs::create_directories(folder_);
  const std::string path = MakeJpegPhoto(folder_ / "large.jpg", width, height, [](int x, int y) {
    return PhotoColour{uint8_t(x * 255 / 5120), uint8_t(y * 255 / 2880), uint8_t((x ^ y) & 0xFF)};
  });
  ASSERT_FALSE(path.empty());
  START_PROGRAM("clipboard-large-copy", "'" + path + "'");
  // Its yellow corner shows.
  PngImage shown;
  ASSERT_TRUE(ShotUntil(
      *server_, name_ + "-opened", shown,
      [&](const PngImage& s) {
        int yellow = 0;
        for (const uint32_t p : s.pixels) yellow += (p >> 16 & 0xFF) > 200 && (p >> 8 & 0xFF) > 200 && (p & 0xFF) < 90;
        return yellow > 2000;
      },
      std::chrono::seconds(120)))
      << "the photo does not show (see " << name_ << "-opened.png)";
  ASSERT_TRUE(Settled("opened", shown));
  Tool("key ctrl+a");
  Tool("key ctrl+c");
  ASSERT_TRUE(WaitFor([&] { return Clipboard("TARGETS", "targets.txt").find("image/bmp") != std::string::npos; },
                      std::chrono::seconds(60)))
      << "the photo is not offered on the clipboard (see " << Log() << ")";
  const fs::path bmp = folder_ / "copied.bmp";
  ASSERT_EQ(server_->Run("timeout 120 /usr/bin/xclip -selection clipboard -o -t image/bmp > '" + bmp.string() + "'"),
            0);
  int copiedWidth = 0, copiedHeight = 0, photoWidth = 0, photoHeight = 0;
  const std::vector<uint8_t> copied = Samples(bmp, false, copiedWidth, copiedHeight);
  const std::vector<uint8_t> photo = Samples(path, true, photoWidth, photoHeight);
  EXPECT_EQ(copiedWidth, width);
  EXPECT_EQ(copiedHeight, height);
  ASSERT_EQ(photo.size(), size_t(width) * size_t(height) * 3);
  EXPECT_TRUE(copied == photo) << "the copied pixels differ from the photo's";
}

// A 40 x 30 BMP file of one colour in one of the kinds other programs put
// on the clipboard.
enum class BmpKind { kRle8, kRle4, kBitFields16, kPlain32, kAlpha32, kOs2 };
std::string BmpOfOneColour(BmpKind kind, uint8_t r, uint8_t g, uint8_t b) {
  const int width = 40, height = 30;
  std::string bits, table;
  const auto put = [](std::string& to, uint32_t v, int n) {
    for (int i = 0; i < n; ++i) to += char(uint8_t(v >> (8 * i)));
  };
  uint32_t headerSize = 40, bitCount = 24, compression = 0;
  switch (kind) {
    case BmpKind::kRle8:
    case BmpKind::kRle4:
      bitCount = kind == BmpKind::kRle8 ? 8 : 4;
      compression = kind == BmpKind::kRle8 ? 1 : 2;
      table = std::string{char(b), char(g), char(r), 0} + std::string(4, '\0');
      for (int y = 0; y < height; ++y) bits += std::string{char(width), 0, 0, 0};  // a run of index 0, end of row
      bits += std::string{0, 1};
      break;
    case BmpKind::kBitFields16: {
      bitCount = 16;
      compression = 3;
      put(table, 0xF800, 4), put(table, 0x07E0, 4), put(table, 0x001F, 4);
      const uint32_t pixel = uint32_t(r >> 3) << 11 | uint32_t(g >> 2) << 5 | uint32_t(b >> 3);
      for (int i = 0; i < width * height; ++i) put(bits, pixel, 2);
      break;
    }
    case BmpKind::kPlain32:
    case BmpKind::kAlpha32:
      bitCount = 32;
      if (kind == BmpKind::kAlpha32) {
        headerSize = 108;
        compression = 3;
      }
      for (int i = 0; i < width * height; ++i) bits += std::string{char(b), char(g), char(r), char(0xFF)};
      break;
    case BmpKind::kOs2:
      headerSize = 12;
      for (int i = 0; i < width * height; ++i) bits += std::string{char(b), char(g), char(r)};
      break;
  }
  std::string header;
  put(header, headerSize, 4);
  if (kind == BmpKind::kOs2) {
    put(header, width, 2), put(header, height, 2), put(header, 1, 2), put(header, bitCount, 2);
  } else {
    put(header, width, 4), put(header, height, 4), put(header, 1, 2), put(header, bitCount, 2);
    put(header, compression, 4), put(header, uint32_t(bits.size()), 4), put(header, 2835, 4), put(header, 2835, 4);
    put(header, bitCount <= 8 ? 2 : 0, 4), put(header, 0, 4);
    if (headerSize == 108) {
      put(header, 0x00FF0000, 4), put(header, 0x0000FF00, 4), put(header, 0x000000FF, 4), put(header, 0xFF000000, 4);
      header.resize(108, '\0');
    }
  }
  std::string file = "BM";
  const uint32_t offset = uint32_t(14 + header.size() + table.size());
  put(file, offset + uint32_t(bits.size()), 4), put(file, 0, 4), put(file, offset, 4);
  return file + header + table + bits;
}

TEST_F(ClipboardOnDisplay, EveryKindOfBmpAnotherProgramOffersPastesIn) {
  if (access("/usr/bin/xclip", X_OK) != 0) GTEST_SKIP() << "xclip is missing (see devtools/packages.txt)";
  // The BMP format module reads the kinds the clipboard's own reader does not.
  plugInModules_ = {(fs::path(LUMI_BIN_DIR) / "Plug-Ins" / "BMPFormat.8BI").string()};
  PngImage opened;
  Box photo;
  OPEN_PHOTO("clipboard-bmp-kinds", gradient_photo::Named("the photo.jpg"), opened, photo);
  struct Case {
    const char* name;
    BmpKind kind;
    uint32_t colour;
  };
  for (const Case& c : {Case{"rle8", BmpKind::kRle8, 0xFF00FF}, Case{"rle4", BmpKind::kRle4, 0x00FFFF},
                        Case{"bitfields16", BmpKind::kBitFields16, 0xFFFF00}, Case{"plain32", BmpKind::kPlain32, 0x0000FF},
                        Case{"alpha32", BmpKind::kAlpha32, 0xFF0000}, Case{"os2", BmpKind::kOs2, 0x00FF00}}) {
    const fs::path file = folder_ / (std::string(c.name) + ".bmp");
    {
      std::ofstream out(file, std::ios::binary);
      out << BmpOfOneColour(c.kind, uint8_t(c.colour >> 16), uint8_t(c.colour >> 8), uint8_t(c.colour));
    }
    ASSERT_EQ(server_->Run("/usr/bin/xclip -selection clipboard -t image/bmp -i '" + file.string() + "'"), 0);
    SwitchAwayAndBack();
    Tool("key ctrl+d");
    Tool("key ctrl+v");
    PngImage pasted;
    EXPECT_TRUE(ShotUntil(*server_, name_ + "-" + c.name, pasted, [&](const PngImage& s) {
      return Count(s, photo, c.colour) >= 800;
    })) << c.name << " does not paste (see " << name_ << "-" << c.name << ".png and " << Log() << ")";
  }
}

TEST_F(ClipboardOnDisplay, AFileDroppedFromAnotherProgramOpensAndPastesGoToTheDocumentInFront) {
  PngImage opened;
  Box first;
  OPEN_PHOTO("clipboard-drop-on-display", gradient_photo::Named("first photo.jpg"), opened, first);
  const auto orange = [](int x, int y) { return PhotoColour{uint8_t(230), uint8_t(120 + (x + y) % 3), uint8_t(30)}; };
  const auto isOrange = [](uint32_t p) {
    const int r = int((p >> 16) & 0xFF), g = int((p >> 8) & 0xFF), b = int(p & 0xFF);
    return std::abs(r - 230) <= 8 && std::abs(g - 121) <= 8 && std::abs(b - 30) <= 8;
  };
  const std::string second = "\xD0\xB2\xD1\x82\xD0\xBE\xD1\x80\xD0\xBE\xD0\xB9 %snap.jpg";  // второй %snap.jpg
  ASSERT_FALSE(MakeJpegPhoto(folder_ / second, 120, 90, orange).empty());

  // Dragged from another program onto the frame: it opens.
  FileDrag drag(server_->Name());
  const Window target = drag.Target();
  ASSERT_NE(target, 0u) << "no window takes dropped files";
  const std::string url = FileUrl(folder_ / second);
  // Two files at once, and one while the first photo is worked on: each
  // gives one alert, and nothing opens.
  for (const std::string step : {"two-files", "one-while-a-photo-is-open"}) {
    ASSERT_TRUE(drag.Drop(target, 700, 500, step == "two-files" ? url + "\r\n" + url + "\r\n" : url + "\r\n"));
    PngImage alert;
    ASSERT_TRUE(ShotUntil(*server_, name_ + "-" + step, alert, [&](const PngImage& s) {
      return WholeDifference(opened, s) > 2000;
    })) << "no alert for " << step << " (see " << name_ << "-" << step << ".png)";
    ASSERT_TRUE(Settled(step, alert));
    Tool("key Return");
    PngImage refused;
    ASSERT_TRUE(ShotUntil(*server_, name_ + "-refused-" + step, refused, [&](const PngImage& s) {
      return WholeDifference(opened, s) == 0;
    })) << "the alert stays or something opened (see " << name_ << "-refused-" << step << ".png)";
  }

  // With the first photo closed, the dropped file opens. The opened photo
  // is untitled with a layer of its own: closing it asks first, Don't Save.
  Tool("key ctrl+w");
  PngImage asked;
  ASSERT_TRUE(ShotUntil(*server_, name_ + "-save-question", asked, [&](const PngImage& s) {
    return WholeDifference(opened, s) > 2000;
  })) << "closing asks nothing (see " << name_ << "-save-question.png)";
  ASSERT_TRUE(Settled("save-question", asked));
  Tool("key d");
  PngImage closed;
  ASSERT_TRUE(ShotUntil(*server_, name_ + "-closed", closed, [&](const PngImage& s) {
    return PhotoBox(s).right <= PhotoBox(s).left;
  })) << "the first photo did not close (see " << name_ << "-closed.png)";
  ASSERT_TRUE(Settled("closed", closed));
  // While a dialog is up (File New's) the frame takes no files: the drag is
  // refused, the dialog stays, and nothing opens once it is cancelled.
  Tool("key ctrl+n");
  PngImage asking;
  ASSERT_TRUE(ShotUntil(*server_, name_ + "-new-dialog", asking, [&](const PngImage& s) {
    return WholeDifference(closed, s) > 2000;
  })) << "File New shows no dialog (see " << name_ << "-new-dialog.png)";
  ASSERT_TRUE(Settled("new-dialog", asking));
  // Beside the dialog, over the frame's empty work area.
  EXPECT_FALSE(drag.Drop(target, 860, 620, url + "\r\n")) << "the frame took a file under the dialog";
  PngImage stillAsking;
  ASSERT_TRUE(Settled("under-the-dialog", stillAsking));
  EXPECT_EQ(WholeDifference(asking, stillAsking), 0) << "the drop under the dialog changed the screen (see " << name_
                                                     << "-under-the-dialog.png)";
  Tool("key Escape");
  PngImage cancelled;
  ASSERT_TRUE(ShotUntil(*server_, name_ + "-new-cancelled", cancelled, [&](const PngImage& s) {
    return WholeDifference(closed, s) == 0;
  })) << "the dialog stays or the file opened (see " << name_ << "-new-cancelled.png)";
  ASSERT_TRUE(drag.Drop(target, 700, 500, url + "\r\n"));
  PngImage dropped;
  Box secondBox;
  ASSERT_TRUE(ShotUntil(*server_, name_ + "-dropped", dropped, [&](const PngImage& s) {
    secondBox = photo_on_display::BoxOf(s, isOrange);
    return secondBox.right - secondBox.left >= 118 && secondBox.bottom - secondBox.top >= 88;
  })) << "the dropped photo does not open (see " << name_ << "-dropped.png and " << Log() << ")";
  ASSERT_TRUE(Settled("dropped", dropped));

  // Its caption, for a click that brings it forward later.
  int captionTop = -1;
  for (int y = secondBox.top - 1; y > secondBox.top - 40 && y > 0; --y)
    if (PixelAt(dropped, secondBox.left + 20, y) == SystemPixel(COLOR_ACTIVECAPTION)) captionTop = y;
  ASSERT_GT(captionTop, 0) << "no caption above the dropped photo";

  // A copy of it in a new document (in front, a little lower and to the
  // right), turned violet.
  const auto isViolet = [](uint32_t p) {
    const int r = int((p >> 16) & 0xFF), g = int((p >> 8) & 0xFF), b = int(p & 0xFF);
    return std::abs(r - 130) <= 24 && g <= 60 && b >= 200;
  };
  ASSERT_TRUE(ShowLayersPalette());
  ASSERT_TRUE(DuplicateIntoNewDocument("copy"));
  ASSERT_TRUE(TurnHue(-120, "copy"));
  PngImage turned;
  ToggleLayersPalette("layers-hidden", turned);
  ASSERT_TRUE(ShotUntil(*server_, name_ + "-violet", turned, [&](const PngImage& s) {
    const Box box = photo_on_display::BoxOf(s, isViolet);
    return box.right - box.left >= 118 && box.bottom - box.top >= 88;
  })) << "the copy in a new document is not violet (see " << name_ << "-violet.png)";

  // Copied in the dropped photo, brought forward by a click on its caption;
  // pasted into the violet one once a click on the edge it leaves visible
  // brings that forward: the violet document shows the orange, all of it.
  Tool(At(secondBox.left + 20, captionTop + 2) + " click 1");
  PngImage back;
  ASSERT_TRUE(ShotUntil(*server_, name_ + "-orange-in-front", back, [&](const PngImage& s) {
    const Box orange = photo_on_display::BoxOf(s, isOrange);
    return orange.right - orange.left >= 118 && orange.bottom - orange.top >= 88;
  })) << "the dropped photo does not come forward (see " << name_ << "-orange-in-front.png)";
  ASSERT_TRUE(Settled("orange-in-front", back));
  Tool("key ctrl+a");
  Tool("key ctrl+c");
  ASSERT_TRUE(Settled("copied", back, true));
  const Box edge = photo_on_display::BoxOf(back, isViolet);
  ASSERT_LT(edge.left, edge.right) << "nothing of the violet document shows (see " << name_ << "-orange-in-front.png)";
  Tool(At(edge.right - 2, edge.bottom - 2) + " click 1");
  PngImage violet;
  ASSERT_TRUE(ShotUntil(*server_, name_ + "-violet-in-front", violet, [&](const PngImage& s) {
    const Box box = photo_on_display::BoxOf(s, isViolet);
    return box.right - box.left >= 118 && box.bottom - box.top >= 88;
  })) << "the violet document does not come forward (see " << name_ << "-violet-in-front.png)";
  ASSERT_TRUE(Settled("violet-in-front", violet));
  const Box into = photo_on_display::BoxOf(violet, isViolet);
  Tool("key ctrl+v");
  PngImage pasted;
  EXPECT_TRUE(ShotUntil(*server_, name_ + "-pasted", pasted, [&](const PngImage& s) {
    const int cx = (into.left + into.right) / 2, cy = (into.top + into.bottom) / 2;
    const Box stillViolet = photo_on_display::BoxOf(s, isViolet);
    return isOrange(PixelAt(s, cx, cy)) && isOrange(PixelAt(s, into.right - 4, into.bottom - 4)) &&
           stillViolet.right <= stillViolet.left;
  })) << "the copy does not land in the document in front (see " << name_ << "-pasted.png)";
}

}  // namespace
