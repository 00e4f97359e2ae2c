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

#include "tests/platform/display/xvfb/PrivateCupsd.h"
#include "tests/platform/display/xvfb/PhotoSessionOnDisplay.h"

namespace {

using namespace program_on_display;
using namespace photo_session;
using private_cupsd::PrivateCupsd;
namespace fs = std::filesystem;

constexpr int kPhotoWidth = 3000, kPhotoHeight = 2000;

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


// The mean difference of the samples of two pictures where `b` is taken
// from `a` at the offset given (b lies wholly inside a); 1e9 when it does not fit.
double MeanDifferenceAt(const Samples& a, const Samples& b, int dx, int dy) {
  if (b.rgb.empty() || dx < 0 || dy < 0 || dx + b.width > a.width || dy + b.height > a.height) return 1e9;
  double sum = 0;
  for (int y = 0; y < b.height; ++y)
    for (int x = 0; x < b.width * 3; ++x)
      sum += std::abs(int(b.rgb[size_t(y * b.width * 3 + x)]) -
                      int(a.rgb[(size_t(dy + y) * size_t(a.width) + size_t(dx)) * 3 + size_t(x)]));
  return sum / double(b.rgb.size());
}

// The mean of blue less red over a rectangle of a screenshot.
double MeanBlueness(const PngImage& shot, const Box& b) {
  double sum = 0;
  int n = 0;
  for (int y = b.top; y < b.bottom; ++y)
    for (int x = b.left; x < b.right; ++x, ++n) sum += Blue(PixelAt(shot, x, y)) - Red(PixelAt(shot, x, y));
  return n > 0 ? sum / n : 0;
}

// A person finishes a photo: two photos with names in Cyrillic letters; a
// part of the first selected and copied (another program reads the copy
// from the X clipboard), the first closed, the second opened from the Open
// dialog and a filter module run on it from the Effects menu; the copy
// pasted into it with a drop shadow under it on a layer of its own, and a
// decoration from the collections placed over it; printed to the test's own
// CUPS queue; a PDF, an EPS, a PICT and a BMP file written; and after Exit
// and a new start the settings chosen are still there; then an activity of
// each guide window (Fix, Create, Share) walked from its first tab to its
// last, and the photo exported through an export module. Each step keeps a
// screenshot (finish-STEP.png) and says which step it is when it fails;
// what the files hold is read by other programs (qpdf, pdftoppm,
// Ghostscript, netpbm, ImageMagick, xclip). Steps whose part the program
// does not have yet are named at the end, and the test is then skipped.
TEST_F(PhotoSessionOnDisplay, APhotoIsFinishedPrintedExportedAndTheSettingsOutliveARestart) {
  for (const char* tool : {"/usr/bin/xclip", "/usr/bin/qpdf", "/usr/bin/pdftoppm", "/usr/bin/gs", "/usr/bin/convert",
                           "/usr/bin/bmptopnm", "/usr/bin/djpeg"})
    if (access(tool, X_OK) != 0) GTEST_SKIP() << tool << " is missing (see devtools/packages.txt)";
  if (access((std::string(LUMI_BIN_DIR) + "/lumicrafter").c_str(), X_OK) != 0) GTEST_SKIP() << "the program is not built";
  if (!ToolsPresent()) GTEST_SKIP() << "xdotool, xmodmap or ImageMagick is missing (see devtools/packages.txt)";
  const fs::path bin = LUMI_BIN_DIR;
  if (!fs::exists(bin / "Decorations")) GTEST_SKIP() << "the collections are not built";
  if (!fs::exists(bin / "test-plugins" / "InvertFilter.8BF")) GTEST_SKIP() << "the test plug-in modules are not built";
  std::vector<std::string> pending;  // steps whose part is not built yet
  const auto run = [](const std::string& command) { return std::system(command.c_str()); };

  folder_ = fs::path(kOutput) / "finish-files";
  fs::remove_all(folder_);
  fs::create_directories(folder_);
  constexpr int kFirstWidth = 480, kFirstHeight = 320, kSecondWidth = 400, kSecondHeight = 300;
  // летнее фото.jpg: plasma clouds with words; вторая фотография.jpg: a sky
  // of blues.
  const fs::path first = folder_ / "\xD0\xBB\xD0\xB5\xD1\x82\xD0\xBD\xD0\xB5\xD0\xB5 \xD1\x84\xD0\xBE\xD1\x82\xD0\xBE.jpg";
  const fs::path second = folder_ / "\xD0\xB2\xD1\x82\xD0\xBE\xD1\x80\xD0\xB0\xD1\x8F "
                                    "\xD1\x84\xD0\xBE\xD1\x82\xD0\xBE\xD0\xB3\xD1\x80\xD0\xB0\xD1\x84\xD0\xB8\xD1\x8F.jpg";
  ASSERT_EQ(run("/usr/bin/convert -seed 31 -size " + std::to_string(kFirstWidth) + "x" + std::to_string(kFirstHeight) +
                " plasma:fractal -blur 0x1 -font /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf -pointsize 48 "
                "-fill white -annotate +40+200 'Sommer' -density 72 -units PixelsPerInch -quality 95 '" +
                first.string() + "'"),
            0)
      << "ImageMagick could not make the first photo";
  ASSERT_EQ(run("/usr/bin/convert -size " + std::to_string(kSecondWidth) + "x" + std::to_string(kSecondHeight) +
                " gradient:'#2060A0'-'#A0D0F0' -density 72 -units PixelsPerInch -quality 95 '" + second.string() + "'"),
            0)
      << "ImageMagick could not make the second photo";

  // The program in a folder of its own with a plug-in folder beside it
  // (its default place) that holds one filter module.
  name_ = "finish";
  program_ = ProgramInFreshFolder(name_);
  ASSERT_FALSE(program_.empty()) << "the program cannot be laid out in a folder of its own";
  const fs::path plugIns = fs::path(program_).parent_path() / "Plug-Ins";
  fs::create_directories(plugIns);
  fs::copy_file(bin / "test-plugins" / "InvertFilter.8BF", plugIns / "InvertFilter.8BF");
  // The BMP format module goes there too once it is built, and the test
  // export module that writes Netpbm files (into the folder
  // LUMI_EXPORT_FOLDER names).
  fs::path bmpModule;
  std::error_code walkError;
  for (const auto& entry : fs::recursive_directory_iterator(bin, walkError)) {
    const std::string file = entry.path().filename().string(), extension = entry.path().extension().string();
    if (extension == ".8BI" && file.find("BMP") != std::string::npos && bmpModule.empty()) bmpModule = entry.path();
  }
  if (!bmpModule.empty()) fs::copy_file(bmpModule, plugIns / bmpModule.filename());
  const fs::path exportModule = bin / "test-plugins" / "NetpbmExport.8BE";
  if (!fs::exists(exportModule)) GTEST_SKIP() << "the test export module is not built";
  fs::copy_file(exportModule, plugIns / exportModule.filename());
  const fs::path exported = folder_ / "exported";
  fs::create_directories(exported);
  setenv("LUMI_EXPORT_FOLDER", exported.c_str(), 1);
  PrivateCupsd cups(fs::path(kOutput) / "finish-cups");
  ASSERT_TRUE(cups.Ready()) << cups.Reason();
  setenv("CUPS_SERVER", cups.Socket().c_str(), 1);
  server_ = std::make_unique<XvfbServer>();
  if (!server_->Running()) GTEST_SKIP() << "Xvfb did not start";
  running_ = StartOnDisplay(*server_, program_, Log(), "'" + first.string() + "'");
  ASSERT_TRUE(running_ != nullptr);

  // The step's name goes into every failure below it.
  std::string step = "opening the first photo";
  const auto at = [&](const std::string& shot) { return "step \"" + step + "\" (see " + name_ + "-" + shot + ".png)"; };

  // 1. The first photo shows whole, at its size.
  PngImage shot;
  Box box;
  ASSERT_TRUE(ShotUntil(*server_, name_ + "-first", shot, [&](const PngImage& s) {
    box = PhotoBox(s);
    return box.Width() > 0;
  }, std::chrono::seconds(120))) << at("first") << ": the photo does not show";
  shot = Step("first");
  box = PhotoBox(shot);
  ASSERT_NEAR(box.Width(), kFirstWidth, 2) << at("first") << ": the photo is not at 100 %";
  ASSERT_NEAR(box.Height(), kFirstHeight, 2) << at("first");

  // 2. A rectangle of it marqueed and copied: another program reads the
  // copy from the X clipboard as a BMP of the photo's pixels there.
  step = "select and copy";
  constexpr int kLeft = 60, kTop = 40, kRight = 260, kBottom = 190;
  Tool("key ctrl+m");
  Step("marquee", true);
  Tool(At(box.left + kLeft, box.top + kTop) + " mousedown 1 sleep 0.2 " + At(box.left + 150, box.top + 100) +
       " sleep 0.2 " + At(box.left + kRight, box.top + kBottom) + " sleep 0.3 mouseup 1");
  const PngImage selected = Step("selected", true);
  Tool("key ctrl+c");
  const auto clipboard = [&](const std::string& type, const fs::path& file) {
    return server_->Run("timeout 20 /usr/bin/xclip -selection clipboard -o -t '" + type + "' > '" + file.string() +
                        "' 2>/dev/null") == 0 &&
           fs::file_size(file) > 0;
  };
  ASSERT_TRUE(WaitFor([&] {
    return clipboard("TARGETS", folder_ / "targets.txt") && FileText(folder_ / "targets.txt").find("image/bmp") != std::string::npos;
  }, std::chrono::seconds(30))) << at("selected") << ": nothing on the X clipboard";
  ASSERT_TRUE(clipboard("image/bmp", folder_ / "copy.bmp")) << at("selected") << ": no BMP on the clipboard";
  ASSERT_EQ(run("/usr/bin/bmptopnm '" + (folder_ / "copy.bmp").string() + "' > '" + (folder_ / "copy.ppm").string() +
                "' 2>/dev/null"),
            0)
      << "step \"" << step << "\": netpbm cannot read the clipboard's BMP";
  ASSERT_EQ(run("/usr/bin/djpeg -pnm '" + first.string() + "' > '" + (folder_ / "first.ppm").string() + "'"), 0);
  const Samples copy = ReadPpm(folder_ / "copy.ppm"), firstPixels = ReadPpm(folder_ / "first.ppm");
  EXPECT_NEAR(copy.width, kRight - kLeft, 1) << "step \"" << step << "\": the copy's width";
  EXPECT_NEAR(copy.height, kBottom - kTop, 1) << "step \"" << step << "\": the copy's height";
  double best = 1e9;
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx) best = std::min(best, MeanDifferenceAt(firstPixels, copy, kLeft + dx, kTop + dy));
  EXPECT_LT(best, 2.0) << "step \"" << step << "\": the clipboard's BMP does not hold the selected pixels";

  // 3. The first photo closed (it asks nothing: it is unchanged), the
  // second opened by its name typed in the Open dialog.
  step = "close and open";
  Tool("key ctrl+w");
  // A photo the guided face made ready for its activities (a layer of
  // its own, untitled) asks whether to save it: Don't Save.
  if (!WaitFor([&] { return Screenshot(*server_, name_ + "-closing", shot) && PhotoBox(shot).Width() == 0; },
               std::chrono::seconds(10))) {
    Step("closing", true);
    Tool("key d");
  }
  ASSERT_TRUE(ShotUntil(*server_, name_ + "-closed", shot, [&](const PngImage& s) { return PhotoBox(s).Width() == 0; },
                        std::chrono::seconds(60)))
      << at("closed") << ": the first photo stays";
  Tool("key ctrl+o");
  DialogUp("open-dialog", false);
  Type(InsideName(second), 20);
  Step("second-named");
  Tool("key Return");
  ASSERT_TRUE(ShotUntil(*server_, name_ + "-second", shot, [&](const PngImage& s) {
    box = PhotoBox(s);
    return box.Width() > 0 && FramesCaption(ActiveCaption(s));
  }, std::chrono::seconds(120))) << at("second") << ": the second photo does not open";
  const PngImage secondShown = Step("second");
  box = PhotoBox(secondShown);
  ASSERT_NEAR(box.Width(), kSecondWidth, 2) << at("second");
  ASSERT_NEAR(box.Height(), kSecondHeight, 2) << at("second");
  const Box inner{box.left + 4, box.top + 4, box.right - 4, box.bottom - 4};
  const int midX = (box.left + box.right) / 2, midY = (box.top + box.bottom) / 2;

  // 4. Effects > Test > Invert Test, the filter module (its category is
  // the one before Other, the last): the photo shows its negative.
  step = "filter module";
  Tool("key alt+c");
  Step("effects-menu");
  Tool("key Up Up Right");
  Step("plug-in-category");
  Tool("key Return");
  ASSERT_TRUE(ShotUntil(*server_, name_ + "-inverted", shot, [&](const PngImage& s) {
    const uint32_t before = PixelAt(secondShown, midX, midY), after = PixelAt(s, midX, midY);
    return std::abs(Red(after) - (255 - Red(before))) < 6 && std::abs(Blue(after) - (255 - Blue(before))) < 6;
  }, std::chrono::seconds(60))) << at("inverted") << ": the photo is not inverted";
  const PngImage inverted = Step("inverted");
  EXPECT_GT(Changed(secondShown, inverted, inner.left, inner.top, inner.right, inner.bottom),
            inner.Width() * inner.Height() * 9 / 10)
      << at("inverted") << ": the filter left part of the photo";

  // 5. Edit > Paste: the copy floats in the middle of the photo; Effects >
  // Drop Shadow..., OK: a shadow under it, down and to the right.
  step = "paste and drop shadow";
  Tool("key alt+e");
  Step("edit-menu");
  Tool("key p");
  const int copyWidth = copy.width, copyHeight = copy.height;
  const Box pasted{midX - copyWidth / 2, midY - copyHeight / 2, midX - copyWidth / 2 + copyWidth,
                   midY - copyHeight / 2 + copyHeight};
  const auto copyPixel = [&](int x, int y) {
    const uint8_t* p = &copy.rgb[(size_t(y) * size_t(copy.width) + size_t(x)) * 3];
    return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
  };
  const auto showsCopy = [&](const PngImage& s) {
    int alike = 0, n = 0;
    for (int y = 10; y < copyHeight - 10; y += 7)
      for (int x = 10; x < copyWidth - 10; x += 7, ++n) {
        const uint32_t a = PixelAt(s, pasted.left + x, pasted.top + y), b = copyPixel(x, y);
        alike += std::abs(Red(a) - Red(b)) < 10 && std::abs(Green(a) - Green(b)) < 10 && std::abs(Blue(a) - Blue(b)) < 10;
      }
    return alike > n * 9 / 10;
  };
  ASSERT_TRUE(ShotUntil(*server_, name_ + "-pasted", shot, showsCopy, std::chrono::seconds(60)))
      << at("pasted") << ": the copy does not show in the middle of the photo";
  const PngImage floating = Step("pasted", true);
  Tool("key alt+c");
  Step("effects-menu-again", true);
  Tool("key d");
  DialogUp("drop-shadow-dialog");
  // The dialog's caption: the first band of the active caption colour
  // below the document window's own.
  const auto dialogCaption = [&](const PngImage& s) {
    const uint32_t active = SystemPixel(COLOR_ACTIVECAPTION);
    for (int y = box.top; y < s.height; ++y)
      for (int x = 0; x + 200 < s.width; ++x) {
        if (PixelAt(s, x, y) != active) continue;
        int end = x;
        while (end < s.width && PixelAt(s, end, y) == active) ++end;
        if (end - x >= 200) return Caption{y, x, end};
        x = end;
      }
    return Caption{};
  };
  const PngImage shadowDefaults = Step("drop-shadow-dialog", true);
  const Caption shadowDialog = dialogCaption(shadowDefaults);
  ASSERT_GT(shadowDialog.top, box.top) << at("drop-shadow-dialog") << ": no dialog over the photo";
  // Large, right and down.
  Tool("key alt+l alt+w");
  const PngImage shadowChosen = Step("drop-shadow-chosen", true);
  // The columns of the dialog's radio buttons: distance, then direction.
  const auto radiosChanged = [&](const PngImage& a, const PngImage& b) {
    return Changed(a, b, shadowDialog.left + 24, shadowDialog.top + 85, shadowDialog.left + 40, shadowDialog.top + 160) +
           Changed(a, b, shadowDialog.left + 156, shadowDialog.top + 85, shadowDialog.left + 172, shadowDialog.top + 232);
  };
  EXPECT_GT(radiosChanged(shadowDefaults, shadowChosen), 20)
      << at("drop-shadow-chosen") << ": the choice does not show in the dialog at " << shadowDialog.left << ", "
      << shadowDialog.top;
  Tool("key Return");
  PngImage shadowed = DialogGone("shadowed");
  // The shadow is the foreground colour, blue, at half opacity over the
  // orange of the negative.
  const Box belowCopy{pasted.left + 12, pasted.bottom + 1, pasted.right - 2, pasted.bottom + 6};
  const Box rightOfCopy{pasted.right + 1, pasted.top + 12, pasted.right + 6, pasted.bottom - 2};
  EXPECT_GT(MeanBlueness(shadowed, belowCopy), MeanBlueness(floating, belowCopy) + 60)
      << at("shadowed") << ": no shadow below the copy";
  EXPECT_GT(MeanBlueness(shadowed, rightOfCopy), MeanBlueness(floating, rightOfCopy) + 60)
      << at("shadowed") << ": no shadow right of the copy";
  EXPECT_TRUE(showsCopy(shadowed)) << at("shadowed") << ": the shadow covers the copy";

  // 6. File > Decorations..., a double click on the first: it is placed
  // over the photo.
  step = "decoration";
  Tool("key ctrl+backslash");
  PngImage decorations = Step("decorations");
  EXPECT_GT(WholeDifference(shadowed, decorations), 5000) << at("decorations") << ": no decorations show";
  // The grid of thumbnails: the topmost white block 300 pixels wide and 4
  // high right of the main buttons (below the first row of thumbnails),
  // whose left edge runs up white to the grid's top; a double click on its
  // first thumbnail places it and the palette goes.
  const auto gridOf = [](const PngImage& s) {
    for (int y = 60; y + 4 < s.height; ++y)
      for (int x = 142; x + 300 < 1024; ++x)
        if (PixelAt(s, x, y) == 0xFFFFFF && OtherThan(s, 0xFFFFFF, x, y, x + 300, y + 4) == 0) {
          while (y > 0 && PixelAt(s, x, y - 1) == 0xFFFFFF) --y;
          return std::pair{x, y};
        }
    return std::pair{-1, -1};
  };
  const auto [gridX, gridY] = gridOf(decorations);
  ASSERT_GE(gridX, 0) << at("decorations") << ": no grid of thumbnails";
  Tool(At(gridX + 32, gridY + 25) + " click --repeat 2 --delay 80 1");
  ASSERT_TRUE(ShotUntil(*server_, name_ + "-decorated", shot, [&](const PngImage& s) {
    return gridOf(s).first < 0 && Changed(shadowed, s, inner.left, inner.top, inner.right, inner.bottom) > 200;
  }, std::chrono::seconds(60))) << at("decorated") << ": no decoration over the photo after a double click at "
                                << gridX + 32 << ", " << gridY + 25;
  const PngImage decorated = Step("decorated", true);
  Tool("key ctrl+d");
  const PngImage finished = Step("finished");

  // 7. File > Print, OK: the queue's file renders in Ghostscript with the
  // picture in the middle of a Letter sheet, as wide and high as the
  // photo at its 72 pixels per inch, with the copy and its shadow in it.
  step = "print";
  Tool("key alt+f");
  Step("file-menu-print");
  Tool("key p");
  DialogUp("print-dialog", false);
  Tool("key Return");
  ASSERT_TRUE(WaitFor([&] {
    return private_cupsd::ReadAll(cups.Output()).find("%%EOF") != std::string::npos || running_->Ended() >= 0;
  }, std::chrono::seconds(90))) << at("print-dialog") << ": no job arrived in " << cups.Output() << " (" << cups.ErrorLog() << ")";
  ASSERT_EQ(running_->Ended(), -1) << "step \"" << step << "\": the program ended (see " << Log() << ")";
  // Everything the print dialog covered is drawn again: the screen is as
  // before, the guided banner too.
  const PngImage printed = DialogGone("printed");
  EXPECT_EQ(WholeDifference(finished, printed), 0) << at("printed") << ": the screen is not drawn again after printing";
  const fs::path sheetFile = folder_ / "sheet.png";
  ASSERT_EQ(run("/usr/bin/gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=png16m -r72 -sOutputFile='" + sheetFile.string() +
                "' '" + cups.Output().string() + "' 2>/dev/null"),
            0)
      << "step \"" << step << "\": Ghostscript cannot render the job";
  PngImage sheet;
  ASSERT_TRUE(ReadPng(sheetFile.string(), sheet));
  ASSERT_EQ(sheet.width, 612) << "step \"" << step << "\": the sheet is not Letter";
  ASSERT_EQ(sheet.height, 792);
  const int sheetLeft = (612 - kSecondWidth) / 2, sheetTop = (792 - kSecondHeight) / 2;
  EXPECT_EQ(OtherThan(sheet, 0xFFFFFF, 0, 0, 612, sheetTop - 2), 0) << "step \"" << step << "\": ink above the photo";
  EXPECT_EQ(OtherThan(sheet, 0xFFFFFF, 0, sheetTop + kSecondHeight + 2, 612, 792), 0)
      << "step \"" << step << "\": ink below the photo";
  // The printed picture is what the window shows, a pixel a pixel.
  int printedAlike = 0, printedCount = 0;
  for (int y = 4; y < kSecondHeight - 4; y += 5)
    for (int x = 4; x < kSecondWidth - 4; x += 5, ++printedCount) {
      const uint32_t a = PixelAt(sheet, sheetLeft + x, sheetTop + y), b = PixelAt(finished, box.left + x, box.top + y);
      printedAlike += std::abs(Red(a) - Red(b)) < 12 && std::abs(Green(a) - Green(b)) < 12 && std::abs(Blue(a) - Blue(b)) < 12;
    }
  EXPECT_GT(printedAlike, printedCount * 9 / 10) << "step \"" << step << "\": the sheet " << sheetFile
                                                 << " is not the photo as the window shows it";

  // 8. File > Create Pagerly File: a PDF that qpdf finds sound and
  // pdftoppm draws as the window shows the photo.
  step = "PDF";
  Tool("key alt+f");
  Step("file-menu-pdf");
  Tool("key y");
  DialogUp("pdf-dialog", false);
  Tool("key alt+n");
  Type(InsideName(folder_ / "page"), 20);
  Tool("key Return");
  const fs::path pdf = folder_ / "page.PDF";
  ASSERT_TRUE(WaitFor([&] { return fs::exists(pdf) || running_->Ended() >= 0; }, std::chrono::seconds(60)))
      << at("pdf-dialog") << ": no " << pdf << " (see " << Log() << ")";
  DialogGone("pdf-written");
  EXPECT_EQ(run("/usr/bin/qpdf --check '" + pdf.string() + "' > /dev/null"), 0) << "step \"" << step << "\": qpdf";
  ASSERT_EQ(run("/usr/bin/pdftoppm -r 72 -singlefile '" + pdf.string() + "' '" + (folder_ / "pdf").string() + "'"), 0)
      << "step \"" << step << "\": pdftoppm";
  const Samples page = ReadPpm(folder_ / "pdf.ppm");
  EXPECT_EQ(page.width, kSecondWidth) << "step \"" << step << "\": the page is the photo's size";
  EXPECT_EQ(page.height, kSecondHeight);
  const auto screenSamples = [&](const PngImage& s, const Box& b) {
    Samples out{b.Width(), b.Height(), {}};
    for (int y = b.top; y < b.bottom; ++y)
      for (int x = b.left; x < b.right; ++x) {
        const uint32_t p = PixelAt(s, x, y);
        out.rgb.push_back(uint8_t(Red(p))), out.rgb.push_back(uint8_t(Green(p))), out.rgb.push_back(uint8_t(Blue(p)));
      }
    return out;
  };
  const Samples onScreen = screenSamples(finished, box);
  EXPECT_LT(Compare(page, onScreen).mean, 4.0) << "step \"" << step << "\": the page is not the photo the window shows";

  // 9. The Layers palette shown, its menu's Flatten Image; then Save As
  // EPS: Ghostscript draws the photo the window shows.
  step = "flatten and EPS";
  Tool("key alt+v");
  Tool("sleep 0.3 key p sleep 0.3");
  Tool("key Down Down Down Down Down Return");
  PngImage withPalette;
  ASSERT_TRUE(ShotUntil(*server_, name_ + "-layers-palette", withPalette,
                        [&](const PngImage& s) { return PopoutButton(s).first >= 0; }))
      << at("layers-palette") << ": the Layers palette does not show";
  PaletteMenu("flatten", "Up Return");
  if (HasFatalFailure()) return;
  const PngImage flat = Step("flat");
  const fs::path eps = SaveAs("save-eps", "alt+Down e Return", "final", "final.eps", true);
  ASSERT_FALSE(eps.empty()) << "step \"" << step << "\": no EPS written";
  ASSERT_EQ(run("/usr/bin/gs -q -dSAFER -dBATCH -dNOPAUSE -dEPSCrop -r72 -sDEVICE=png16m -sOutputFile='" +
                (folder_ / "eps.png").string() + "' '" + eps.string() + "' 2>/dev/null"),
            0)
      << "step \"" << step << "\": Ghostscript cannot draw the EPS";
  PngImage epsPage;
  ASSERT_TRUE(ReadPng((folder_ / "eps.png").string(), epsPage)) << "step \"" << step << "\"";
  const Samples drawn = screenSamples(epsPage, {0, 0, epsPage.width, epsPage.height});
  EXPECT_EQ(drawn.width, kSecondWidth) << "step \"" << step << "\"";
  EXPECT_EQ(drawn.height, kSecondHeight);
  EXPECT_LT(Compare(drawn, screenSamples(flat, box)).mean, 4.0) << "step \"" << step << "\": the EPS is not the photo";

  // 10. Save As PICT and BMP: ImageMagick reads the PICT (netpbm's PICT
  // reader is not in Debian), netpbm and ImageMagick the BMP, alike.
  step = "PICT";
  const fs::path pict = SaveAs("save-pict", "alt+Down p Return", "final", "final.pic", true);
  ASSERT_FALSE(pict.empty()) << "step \"" << step << "\": no PICT written";
  ASSERT_EQ(run("/usr/bin/convert 'PICT:" + pict.string() + "' 'ppm:" + (folder_ / "pict.ppm").string() + "' 2>/dev/null"), 0)
      << "step \"" << step << "\": ImageMagick cannot read the PICT";
  const Samples pictPixels = ReadPpm(folder_ / "pict.ppm");
  EXPECT_LT(Compare(pictPixels, screenSamples(flat, box)).mean, 2.0) << "step \"" << step << "\": the PICT is not the photo";
  step = "BMP";
  if (bmpModule.empty()) {
    pending.push_back("Save As BMP (no BMP format module is built)");
  } else {
    const fs::path bmp = SaveAs("save-bmp", "alt+Down b Return", "final", "final.bmp", true);
    ASSERT_FALSE(bmp.empty()) << "step \"" << step << "\": no BMP written";
    ASSERT_EQ(run("/usr/bin/bmptopnm '" + bmp.string() + "' > '" + (folder_ / "bmp-netpbm.ppm").string() + "' 2>/dev/null"), 0)
        << "step \"" << step << "\": netpbm cannot read the BMP";
    ASSERT_EQ(run("/usr/bin/convert 'BMP:" + bmp.string() + "' 'ppm:" + (folder_ / "bmp-magick.ppm").string() + "' 2>/dev/null"), 0)
        << "step \"" << step << "\": ImageMagick cannot read the BMP";
    const Samples byNetpbm = ReadPpm(folder_ / "bmp-netpbm.ppm"), byMagick = ReadPpm(folder_ / "bmp-magick.ppm");
    EXPECT_EQ(Compare(byNetpbm, byMagick).largest, 0) << "step \"" << step << "\": the two readers differ";
    EXPECT_EQ(Compare(byNetpbm, pictPixels).largest, 0) << "step \"" << step << "\": the BMP is not the PICT's picture";
  }

  // 12. Exit: it asks nothing. There is nothing to save (the PICT holds
  // it), and the clip on the clipboard is no longer the person's copy but
  // the one the drop shadow made of the pasted part for its own steps,
  // which is not offered for keeping. A new start with the PICT: it opens
  // as it was saved, and the drop shadow's dialog (its settings are kept in
  // the preferences) shows the choice made before.
  step = "restart";
  Tool("key ctrl+q");
  if (!WaitFor([&] { return running_->Ended() >= 0; }, std::chrono::seconds(60))) {
    Step("quitting");
    FAIL() << at("quitting") << ": the program did not end (see " << Log() << ")";
  }
  EXPECT_EQ(running_->code_, 0) << "step \"" << step << "\": (see " << Log() << ")";
  running_ = StartOnDisplay(*server_, program_, kOutput + "/finish-again.log", "'" + pict.string() + "'");
  ASSERT_TRUE(running_ != nullptr);
  PngImage again;
  ASSERT_TRUE(ShotUntil(*server_, name_ + "-again", again, [&](const PngImage& s) { return PhotoBox(s).Width() > 0; },
                        std::chrono::seconds(60)))
      << at("again") << ": the PICT does not open";
  again = Step("again");
  const Box reopened = PhotoBox(again);
  EXPECT_EQ(reopened.Width(), box.Width()) << at("again");
  EXPECT_LT(Compare(screenSamples(again, reopened), screenSamples(flat, box)).mean, 2.0)
      << at("again") << ": the PICT does not show as it was saved";
  Tool("key ctrl+a");
  Step("again-all", true);
  Tool("key alt+c");
  Step("again-effects-menu", true);
  Tool("key d");
  DialogUp("drop-shadow-again");
  const PngImage kept = Step("drop-shadow-again", true);
  const Caption shadowAgain = dialogCaption(kept);
  EXPECT_EQ(shadowAgain.left, shadowDialog.left) << at("drop-shadow-again");
  EXPECT_EQ(shadowAgain.top, shadowDialog.top) << at("drop-shadow-again");
  EXPECT_EQ(radiosChanged(shadowChosen, kept), 0) << at("drop-shadow-again") << ": the choice made before is not kept";
  Tool("key Escape");
  DialogGone("drop-shadow-cancelled", true);
  Tool("key ctrl+d");

  // 13. Activities > Fix > Perspective, walked tab by tab as a person does:
  // the photo source (the photo is open), the Perspective step and its
  // button (Enter commits the box), the two steps after it and Done, which
  // ends the activity and brings the Fix window back.
  step = "Fix activity";
  PngImage before = Step("activities-home", true);
  const auto clickAndWait = [&](int x, int y, const std::string& shotName, int least) {
    const PngImage was = before;
    Tool(At(x, y) + " click 1");
    EXPECT_TRUE(ShotUntil(*server_, name_ + "-" + shotName, before,
                          [&](const PngImage& s) { return WholeDifference(was, s) > least; }, std::chrono::seconds(60)))
        << at(shotName) << ": the click at " << x << ", " << y << " changed nothing";
    before = Step(shotName, true);
  };
  // The guide windows' activities are walked from their front tab to the
  // last by the tab after the front one (the strip takes as many rows as
  // its titles need): the screen changes and settles each time, and a tip
  // card that comes up goes with a click on its text.
  const auto closeTip = [&](const std::string& shotName) {
    if (const Caption card = ActiveCaption(before); card.top >= 0 && !FramesCaption(card)) {
      Tool(At(card.left + 60, card.top + 30) + " click 1");
      before = Step(shotName + "-tip-closed", true);
    }
  };
  const auto clickTab = [&](const StripTab& tab, const std::string& shotName, int least) {
    clickAndWait(tab.left + 10, tab.top + 8, shotName, least);
    closeTip(shotName);
  };
  const auto nextTab = [&](const std::string& shotName, int least = 100) {
    const std::vector<StripTab> tabs = StripTabs(before);
    const auto front = std::find_if(tabs.begin(), tabs.end(), [](const StripTab& t) { return t.front; });
    ASSERT_TRUE(front != tabs.end() && front + 1 != tabs.end())
        << at(shotName) << ": no tab after a front tab before it (" << tabs.size() << " tabs)";
    clickTab(front[1], shotName, least);
  };
  // A row of the front panel, given from the panel's top: the strip's last
  // row of tabs ends 15 pixels below the top of their outline.
  const auto panelRow = [&](int below) {
    int last = 0;
    for (const StripTab& tab : StripTabs(before)) last = std::max(last, tab.top);
    return last + 15 + below;
  };
  clickAndWait(70, 150, "activities", 2000);   // Activities
  clickAndWait(70, 102, "fix-window", 2000);   // Fix
  const PngImage fixWindow = before;
  clickAndWait(494, panelRow(99), "perspective-activity", 2000);  // Perspective
  nextTab("activity-photo-source", 500);                 // Get a Photo
  if (HasFatalFailure()) return;
  nextTab("activity-perspective-step", 500);
  if (HasFatalFailure()) return;
  Tool(At(218, panelRow(52)) + " click 1");  // the step's button
  Step("activity-perspective-box", true);
  Tool("key Return");
  Step("activity-perspective-done", true);
  before = Step("activity-perspective-done", true);
  for (const char* shotName : {"activity-step-3", "activity-step-4"}) {
    nextTab(shotName, 200);
    if (HasFatalFailure()) return;
  }
  nextTab("activity-done", 2000);  // Done
  if (HasFatalFailure()) return;
  EXPECT_EQ(Changed(fixWindow, before, 140, 150, 570, 300), 0)
      << at("activity-done") << ": the Fix window does not come back when the activity ends";
  // The distinct colours of a rectangle of a screenshot.
  const auto colours = [](const PngImage& s, const Box& b) {
    std::vector<uint32_t> seen;
    for (int y = b.top; y < b.bottom; ++y)
      for (int x = b.left; x < b.right; ++x) seen.push_back(PixelAt(s, x, y) & 0xFFFFFF);
    std::sort(seen.begin(), seen.end());
    return size_t(std::unique(seen.begin(), seen.end()) - seen.begin());
  };

  // 14. Activities > Create > More > Poster Look: the photo source, the
  // Poster step's Posterize button (its dialog, OK: the photo shows a few
  // flat colours), the two steps after it and Done, which brings the Create
  // window back.
  step = "Create activity";
  clickAndWait(74, 150, "create-window", 2000);  // Create
  // Its More tab, the last.
  const std::vector<StripTab> createTabs = StripTabs(before);
  ASSERT_FALSE(createTabs.empty()) << at("create-window") << ": no tabs";
  clickTab(createTabs.back(), "create-more", 500);
  const PngImage createWindow = before;
  const Box beforePoster = PhotoBox(before);
  ASSERT_GT(beforePoster.Width(), 0) << at("create-more") << ": no photo shows";
  const Box posterInner{beforePoster.left + 4, beforePoster.top + 4, beforePoster.right - 4, beforePoster.bottom - 4};
  const size_t coloursBefore = colours(before, posterInner);
  clickAndWait(494, panelRow(99), "poster-activity", 2000);  // Poster Look
  nextTab("poster-photo-source");
  if (HasFatalFailure()) return;
  nextTab("poster-step");
  if (HasFatalFailure()) return;
  Tool(At(356, panelRow(51)) + " click 1");  // Posterize
  DialogUp("posterize-dialog", false);
  Tool("key Return");
  before = DialogGone("posterized");
  const Box posterBox = PhotoBox(before);
  ASSERT_GT(posterBox.Width(), 0) << at("posterized") << ": no photo shows";
  const size_t coloursAfter =
      colours(before, {posterBox.left + 4, posterBox.top + 4, posterBox.right - 4, posterBox.bottom - 4});
  EXPECT_GT(coloursBefore, 200u) << at("create-more") << ": the photo shows few colours before";
  EXPECT_LE(coloursAfter, 64u) << at("posterized") << ": the photo shows " << coloursAfter
                               << " colours after Posterize";
  nextTab("poster-step-3");
  if (HasFatalFailure()) return;
  nextTab("poster-step-4");
  if (HasFatalFailure()) return;
  nextTab("poster-done");
  if (HasFatalFailure()) return;
  EXPECT_EQ(Changed(createWindow, before, 145, 157, 570, 300), 0)
      << at("poster-done") << ": the Create window does not come back when the activity ends";

  // 15. Activities > Share > Web Photo: the photo source; the Size step's
  // Turn Right (the photo shows tall); the steps after it; the last step's
  // Web Photo button, which saves a copy: a JPEG that djpeg reads as the
  // photo the window shows; and Done, which brings the Share window back.
  step = "Share activity";
  clickAndWait(74, 198, "share-window", 2000);  // Share
  const PngImage shareWindow = before;
  clickAndWait(218, panelRow(51), "web-activity", 2000);  // Web Photo
  nextTab("web-photo-source");
  if (HasFatalFailure()) return;
  nextTab("web-size");
  if (HasFatalFailure()) return;
  clickAndWait(356, panelRow(51), "web-turned", 2000);  // Turn Right
  closeTip("web-turned");
  const Box turnedBox = PhotoBox(before);
  EXPECT_GT(turnedBox.Height(), turnedBox.Width()) << at("web-turned") << ": the photo does not show turned";
  for (const char* shotName : {"web-step-3", "web-step-4", "web-step-5", "web-step-6"}) {
    nextTab(shotName);
    if (HasFatalFailure()) return;
  }
  const PngImage toSave = before;
  const Box savedBox = PhotoBox(toSave);
  Tool(At(218, panelRow(51)) + " click 1");  // Web Photo: Save a Copy
  DialogUp("web-save-dialog", false);
  Tool("key alt+t");
  Step("web-type-list", true);
  Tool("key alt+Down j Return");
  Step("web-type-chosen", true);
  Tool("key alt+n");
  Tool("key ctrl+a");
  const fs::path webCopy = folder_ / "web.jpg";
  Type(InsideName(webCopy), 20);
  Step("web-name-typed", true);
  Tool("key Return");
  const PngImage options = Step("web-options", true);
  Tool("key Return");
  ASSERT_TRUE(WaitFor([&] { return fs::exists(webCopy) || running_->Ended() >= 0; }, std::chrono::seconds(60)))
      << at("web-options") << ": no " << webCopy << " (see " << Log() << ")";
  // Once the copy is saved a tip card says what a JPEG file is good for
  // (it may come up where the options box was: its words tell it apart).
  EXPECT_TRUE(ShotUntil(*server_, name_ + "-web-tip", before, [&](const PngImage& s) {
    const Caption card = ActiveCaption(s);
    return card.top >= 0 && !FramesCaption(card) &&
           Changed(options, s, card.left, card.top, card.right, card.top + 60) > 100;
  }, std::chrono::seconds(60))) << at("web-tip") << ": no tip after the save";
  before = Step("web-tip", true);
  closeTip("web-tip");
  before = DialogGone("web-saved");
  ASSERT_EQ(run("/usr/bin/djpeg -pnm '" + webCopy.string() + "' > '" + (folder_ / "web.ppm").string() + "'"), 0)
      << "step \"" << step << "\": djpeg cannot read the copy";
  const Samples web = ReadPpm(folder_ / "web.ppm");
  ASSERT_GT(savedBox.Width(), 0) << at("web-step-6") << ": no photo shows";
  if (web.width == savedBox.Width() && web.height == savedBox.Height()) {
    EXPECT_LT(Compare(web, screenSamples(toSave, savedBox)).mean, 4.0)
        << "step \"" << step << "\": the copy is not the photo the window shows";
  } else {
    ADD_FAILURE() << "step \"" << step << "\": the copy is " << web.width << " x " << web.height << ", the window shows "
                  << savedBox.Width() << " x " << savedBox.Height() << " (see " << name_ << "-web-step-6.png)";
  }
  nextTab("web-done");
  if (HasFatalFailure()) return;
  EXPECT_EQ(Changed(shareWindow, before, 145, 157, 570, 260), 0)
      << at("web-done") << ": the Share window does not come back when the activity ends";

  // 16. File > Export > Netpbm Test, the export module (the submenu's third
  // item): it writes the photo in front as a PPM file that netpbm reads
  // with the pixels the window shows.
  step = "export module";
  const PngImage toExport = Step("export-before", true);
  const Box exportBox = PhotoBox(toExport);
  ASSERT_GT(exportBox.Width(), 0) << at("export-before") << ": no photo shows";
  Tool("key alt+f");
  Step("export-file-menu", true);
  Tool("key e");
  Step("export-submenu", true);
  // File Formats..., Send Mail..., then the modules.
  Tool("key Down Down Return");
  fs::path written;
  ASSERT_TRUE(WaitFor([&] {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(exported, error))
      if (entry.path().extension() == ".ppm" || entry.path().extension() == ".pam") written = entry.path();
    return !written.empty() || running_->Ended() >= 0;
  }, std::chrono::seconds(60))) << at("export-submenu") << ": nothing written in " << exported << " (see " << Log() << ")";
  ASSERT_FALSE(written.empty()) << "step \"" << step << "\": the program ended (see " << Log() << ")";
  Step("exported", true);
  // The module writes sixteen rows at a time: the file is read once its
  // size stays the same.
  uintmax_t size = 0;
  EXPECT_TRUE(WaitFor([&] {
    std::error_code error;
    const uintmax_t now = fs::file_size(written, error);
    const bool same = !error && now > 0 && now == size;
    size = now;
    return same;
  }, std::chrono::seconds(30))) << "step \"" << step << "\": " << written << " keeps growing";
  // A photo with a layer of its own comes with its transparency: four
  // planes, a PAM file whose first three are the colours.
  const std::string toPpm = written.extension() == ".pam" ? "/usr/bin/pamchannel -tupletype RGB 0 1 2 < '" +
                                                                written.string() + "' | /usr/bin/pamtopnm"
                                                          : "/usr/bin/pamtopnm < '" + written.string() + "'";
  ASSERT_EQ(run(toPpm + " > '" + (folder_ / "export-netpbm.ppm").string() + "'"), 0)
      << "step \"" << step << "\": netpbm cannot read " << written;
  const Samples byExport = ReadPpm(folder_ / "export-netpbm.ppm");
  EXPECT_EQ(byExport.width, exportBox.Width()) << "step \"" << step << "\": " << written;
  EXPECT_EQ(byExport.height, exportBox.Height()) << "step \"" << step << "\": " << written;
  EXPECT_LT(Compare(byExport, screenSamples(toExport, exportBox)).mean, 2.0)
      << "step \"" << step << "\": " << written << " is not the photo the window shows";

  // The end: Exit, Don't Save for the changed photo.
  step = "quit";
  Tool("key ctrl+q");
  // The photos the activities opened are untitled: each asks whether to
  // save it, and Don't Save answers.
  for (int asked = 0; asked < 4 && !WaitFor([&] { return running_->Ended() >= 0; }, std::chrono::seconds(10)); ++asked) {
    Step("quit-save-question", true);
    Tool("key d");
  }
  EXPECT_TRUE(WaitFor([&] { return running_->Ended() >= 0; }, std::chrono::seconds(60)))
      << "step \"" << step << "\": the program did not end the second time";
  EXPECT_EQ(running_->code_, 0) << "step \"" << step << "\": (see " << Log() << ")";

  if (!pending.empty()) {
    std::string names;
    for (const std::string& p : pending) names += (names.empty() ? "" : "; ") + p;
    GTEST_SKIP() << "the session ran without the parts not built yet: " << names;
  }
}

}  // namespace
