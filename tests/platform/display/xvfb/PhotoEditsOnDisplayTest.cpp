// Edits of a photo as a person makes them: Size > Trim, a box dragged over
// the photo and a click inside it crop the photo, which Save As writes as a
// JPEG of the box's size; Tools > Text, "Hello" typed and OK put the words on
// the photo, and Ctrl+Z takes them away again; while Brightness/Contrast is
// open, Orientation > Flip Vertical chosen from the menu bar does nothing.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tests/platform/display/xvfb/GradientPhoto.h"
#include "tests/platform/display/xvfb/PhotoOnDisplay.h"
#include "tests/platform/display/xvfb/ProgramOnDisplay.h"

namespace {

using namespace program_on_display;
using gradient_photo::Box;
using gradient_photo::PhotoBox;
namespace fs = std::filesystem;

bool JpegToolsPresent() {
  return access("/usr/bin/cjpeg", X_OK) == 0 && access("/usr/bin/djpeg", X_OK) == 0;
}

// The size djpeg reads from a JPEG file (its PNM header); 0 x 0 when it fails.
std::pair<int, int> JpegSize(const fs::path& jpeg) {
  FILE* pipe = popen(("/usr/bin/djpeg -pnm '" + jpeg.string() + "' 2>/dev/null").c_str(), "r");
  if (pipe == nullptr) return {0, 0};
  char magic[3] = {};
  int width = 0, height = 0;
  if (std::fscanf(pipe, "%2s %d %d", magic, &width, &height) != 3) width = height = 0;
  char sink[4096];
  while (std::fread(sink, 1, sizeof sink, pipe) > 0) {
  }
  pclose(pipe);
  return {width, height};
}

class PhotoEditsOnDisplay : public photo_on_display::PersonWithAPhoto {};

TEST_F(PhotoEditsOnDisplay, ABoxCroppedWithTrimIsSavedAsAJpegOfItsSize) {
  if (!JpegToolsPresent()) GTEST_SKIP() << "cjpeg or djpeg is missing (see devtools/packages.txt)";
  PngImage opened;
  Box photo;
  OPEN_PHOTO("crop-on-display", gradient_photo::Named("the photo.jpg"), opened, photo);

  // Size > Trim, then a box dragged from inside the photo's top left.
  PngImage step;
  Tool("key alt+z");
  ASSERT_TRUE(Settled("size-menu", step));
  Tool("key t");
  ASSERT_TRUE(Settled("trim-chosen", step, true));
  const Box box{photo.left + 30, photo.top + 20, photo.left + 130, photo.top + 80};
  Tool(At(box.left, box.top) + " mousedown 1 sleep 0.2 " + At((box.left + box.right) / 2, box.top + 10) +
       " sleep 0.2 " + At(box.right, box.bottom) + " sleep 0.3 mouseup 1");
  // The box's dashes keep moving: the screen is not waited on to settle.
  PngImage drawn;
  ASSERT_TRUE(ShotUntil(*server_, name_ + "-box-drawn", drawn, [&](const PngImage& s) {
    return Changed(opened, s, photo.left, photo.top, photo.right, photo.bottom) > 100;
  })) << "no crop box (see " << name_ << "-box-drawn.png)";
  EXPECT_EQ(PhotoBox(drawn).right - PhotoBox(drawn).left, photo.right - photo.left)
      << "the photo changed before the click inside the box (see " << name_ << "-box-drawn.png)";

  // A click inside the box crops: the window shows only what was in it.
  Tool(At((box.left + box.right) / 2, (box.top + box.bottom) / 2) + " click 1");
  PngImage cropped;
  ASSERT_TRUE(ShotUntil(*server_, name_ + "-cropped", cropped, [&](const PngImage& s) {
    const Box b = PhotoBox(s);
    return b.right - b.left < photo.right - photo.left - 40;
  })) << "the photo was not cropped (see " << name_ << "-cropped.png)";
  ASSERT_TRUE(Settled("cropped", cropped));

  // File > Export > File Formats..., the JPEG type, a name, Save, and Save
  // in the JPEG box.
  ExportFileFormats();
  ASSERT_TRUE(Settled("save-dialog", step));
  Tool("key alt+t");
  Tool("key alt+Down");
  ASSERT_TRUE(Settled("save-type-list", step));
  Tool("key j Return");
  ASSERT_TRUE(Settled("save-type-chosen", step));
  Tool("key alt+n");
  Tool("key ctrl+a");
  Type(InsideName(folder_ / "cropped photo"), 30);
  ASSERT_TRUE(Settled("save-name-typed", step));
  Tool("key Return");
  ASSERT_TRUE(Settled("save-jpeg-box", step));
  Tool("key Return");
  const fs::path saved = folder_ / "cropped photo.JPG";
  ASSERT_TRUE(WaitFor([&] { return fs::exists(saved) || running_->Ended() >= 0; }, std::chrono::seconds(60)))
      << "no JPEG file was written in " << folder_ << " (see " << Log() << ")";
  ASSERT_TRUE(Settled("saved", step));
  EXPECT_EQ(running_->Ended(), -1) << "the program ended after the save (see " << Log() << ")";

  // The drag spanned 100 x 60 screen pixels at 100 %: so many image pixels
  // (the box takes in the pixel under the release point too).
  const auto [width, height] = JpegSize(saved);
  EXPECT_NEAR(width, box.right - box.left, 1) << saved;
  EXPECT_NEAR(height, box.bottom - box.top, 1) << saved;
}

TEST_F(PhotoEditsOnDisplay, HelloTypedWithTheTextCommandShowsAndUndoTakesItAway) {
  if (!JpegToolsPresent()) GTEST_SKIP() << "cjpeg or djpeg is missing (see devtools/packages.txt)";
  PngImage opened;
  Box photo;
  OPEN_PHOTO("type-on-display", gradient_photo::Named("the photo.jpg"), opened, photo);

  // Tools > Text... opens the type dialog; "Hello" and OK.
  Tool("key ctrl+t");
  PngImage dialog;
  ASSERT_TRUE(ShotUntil(*server_, name_ + "-dialog", dialog, [&](const PngImage& s) {
    return ActiveCaption(s).top > photo.top - 30 && WholeDifference(opened, s) > 20000;
  })) << "no type dialog (see " << name_ << "-dialog.png)";
  ASSERT_TRUE(Settled("dialog", dialog));
  Type("Hello", 60);
  ASSERT_TRUE(Settled("typed", dialog));
  Tool("key Return");

  // The dialog goes and the words show on the photo (with the ants of the
  // floating text); the tip that follows comes in front.
  const int dialogTop = ActiveCaption(dialog).top;
  PngImage typed;
  ASSERT_TRUE(ShotUntil(*server_, name_ + "-hello", typed, [&](const PngImage& s) {
    return ActiveCaption(s).top != dialogTop &&
           Changed(opened, s, photo.left, photo.top, photo.right, photo.bottom) > 150;
  })) << "no words on the photo (see " << name_ << "-hello.png)";
  ASSERT_TRUE(Settled("hello", typed, true));

  // The tip is put away with a click on its text.
  const Caption card = ActiveCaption(typed);
  if (card.top > photo.bottom) {
    Tool(At(card.left + 60, card.top + 30) + " click 1");
    ASSERT_TRUE(Settled("tip-closed", typed, true));
  }

  // Ctrl+Z: the photo is as it was.
  Tool("key ctrl+z");
  PngImage undone;
  EXPECT_TRUE(ShotUntil(*server_, name_ + "-undone", undone, [&](const PngImage& s) {
    return Changed(opened, s, photo.left, photo.top, photo.right, photo.bottom) < 20;
  })) << "Undo left the words on the photo (see " << name_ << "-undone.png)";
}

TEST_F(PhotoEditsOnDisplay, UnderAnOpenDialogTheMenuBarsItemsDoNotRun) {
  if (!JpegToolsPresent()) GTEST_SKIP() << "cjpeg or djpeg is missing (see devtools/packages.txt)";
  PngImage opened;
  Box photo;
  OPEN_PHOTO("modal-menus-on-display", gradient_photo::Named("the photo.jpg"), opened, photo);
  const MenuBar bar = FindMenuBar(opened);
  ASSERT_GE(bar.titles.size(), 4u) << "(see " << name_ << "-opened.png)";

  // Quality > Brightness/Contrast (Ctrl+B) opens its dialog over the photo.
  Tool("key ctrl+b");
  PngImage dialog;
  ASSERT_TRUE(ShotUntil(*server_, name_ + "-dialog", dialog, [&](const PngImage& s) {
    return ActiveCaption(s).top > bar.bottom + 20;
  })) << "no Brightness/Contrast dialog (see " << name_ << "-dialog.png)";
  ASSERT_TRUE(Settled("dialog", dialog));
  const Caption caption = ActiveCaption(dialog);

  // The Orientation menu opened with the mouse, and its Flip Vertical (the
  // fifth line: two rotations, Free Rotate, the separator, Flip Horizontal,
  // then Flip Vertical) clicked.
  const Title orientation = bar.titles[3];
  Tool(At((orientation.left + orientation.right) / 2, (bar.top + bar.bottom) / 2) + " click 1");
  PngImage menu;
  ASSERT_TRUE(Settled("orientation-menu", menu));
  const int itemHeight = bar.bottom - bar.top + 1;
  Tool(At(orientation.left + 40, bar.bottom + 6 + itemHeight * 4 + 10 + itemHeight / 2) + " click 1");
  PngImage chosen;
  ASSERT_TRUE(Settled("flip-chosen", chosen));

  // A grey item leaves its menu open: Escape puts it away. Then Cancel: the
  // dialog goes and the photo is as it was, not flipped.
  Tool("key Escape");
  ASSERT_TRUE(Settled("menu-closed", chosen));
  Tool(At(caption.right - 60, caption.top + 70) + " click 1");
  PngImage closed;
  EXPECT_TRUE(ShotUntil(*server_, name_ + "-closed", closed, [&](const PngImage& s) {
    return Changed(opened, s, photo.left, photo.top, photo.right, photo.bottom) < 20;
  })) << "the photo is not as it was: a menu command ran under the dialog or the dialog stayed (see " << name_
      << "-closed.png)";
  EXPECT_EQ(running_->Ended(), -1) << "the program ended (see " << Log() << ")";
}

}  // namespace
