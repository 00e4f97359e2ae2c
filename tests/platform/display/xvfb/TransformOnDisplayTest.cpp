// A free transform as a person does it on the display: a photo opened from
// the command line, Select > All, Orientation > Free Rotate shows the box
// with its handles, the bottom-right handle dragged turns the preview, Enter
// keeps the turned picture and Edit > Undo (Ctrl+Z) gives the photo back.
// With the Info palette shown, its angle changes as the handle is dragged;
// Escape then brings the tip card about ending the box.
#include <algorithm>
#include <cstdlib>

#include "tests/platform/display/xvfb/PhotoOnDisplay.h"
#include "tests/platform/display/xvfb/ProgramOnDisplay.h"

namespace {

using namespace program_on_display;
using photo_on_display::Box;
using photo_on_display::BoxOf;
using photo_on_display::PersonWithAPhoto;
using photo_on_display::Photo;

constexpr int kPhotoWidth = 180, kPhotoHeight = 120;

// A smooth mid-tone picture with squares of two shades, so that a turn
// shows everywhere inside it.
PhotoColour Squares(int x, int y) {
  const bool dark = (x / 30 + y / 30) % 2 == 0;
  return {uint8_t(60 + x * 100 / kPhotoWidth - (dark ? 40 : 0)), uint8_t(90 + y * 80 / kPhotoHeight), uint8_t(150)};
}

// Where the photo shows: the box of the pixels near its colours.
Box PhotoBox(const PngImage& shot) {
  return BoxOf(shot, [](uint32_t p) {
    const int r = int((p >> 16) & 0xFF), g = int((p >> 8) & 0xFF), b = int(p & 0xFF);
    return std::abs(b - 150) <= 12 && r >= 8 && r <= 172 && g >= 78 && g <= 182;
  });
}

TEST_F(PersonWithAPhoto, FreeRotateByACornerHandleCommittedWithEnterThenUndone) {
  PngImage opened;
  Box box;
  OPEN_PHOTO("transform-on-display", Photo{"квадраты photo.jpg", kPhotoWidth, kPhotoHeight, Squares, PhotoBox},
             opened, box);
  // The inside of the photo, clear of the selection's ants and the handles.
  auto inside = [&](const PngImage& s) { return Changed(s, opened, box.left + 10, box.top + 10, box.right - 10, box.bottom - 10); };
  const int area = (box.right - box.left - 20) * (box.bottom - box.top - 20);

  // Select > All, then Orientation > Free Rotate from its shortcut: the
  // handles show inside the photo's corners.
  Tool("key ctrl+a");
  Tool("key ctrl+4");
  PngImage handles;
  ASSERT_TRUE(ShotUntil(*server_, name_ + "-box", handles, [&](const PngImage& s) {
    return Changed(s, opened, box.right - 8, box.bottom - 8, box.right, box.bottom) > 20 &&
           Changed(s, opened, box.left, box.top, box.left + 8, box.top + 8) > 20;
  })) << "no box with handles came up (see " << name_ << "-box.png)";
  EXPECT_EQ(inside(handles), 0) << "nothing turns before a drag";

  // The bottom-right handle dragged up and left turns the preview.
  Tool(At(box.right - 3, box.bottom - 3) + " sleep 0.3 mousedown 1 sleep 0.3");
  for (const auto& [dx, dy] : {std::pair{-3, -8}, {-10, -20}, {-20, -35}}) Tool(At(box.right + dx, box.bottom + dy) + " sleep 0.3");
  Tool("mouseup 1");
  PngImage preview;
  ASSERT_TRUE(ShotUntil(*server_, name_ + "-preview", preview, [&](const PngImage& s) { return inside(s) > area / 4; }))
      << "the drag shows no turned preview (see " << name_ << "-preview.png)";

  // Enter keeps it: the box goes, the picture stays turned.
  Tool("key Return");
  PngImage committed;
  ASSERT_TRUE(ShotUntil(*server_, name_ + "-committed", committed, [&](const PngImage& s) {
    return inside(s) > area / 4 && Changed(s, preview, box.left + 10, box.top + 10, box.right - 10, box.bottom - 10) > 0;
  })) << "Enter did not finish the turn in full quality (see " << name_ << "-committed.png)";

  // Edit > Undo gives the photo back.
  Tool("key ctrl+z");
  PngImage undone;
  EXPECT_TRUE(ShotUntil(*server_, name_ + "-undone", undone, [&](const PngImage& s) { return inside(s) == 0; }))
      << "Undo did not give the photo back (see " << name_ << "-undone.png)";
}

// Closing the program with its close box while Free Rotate shows its box
// over an edited photo: the transform ends, the program asks about the
// changes as ever, and Don't Save ends it.
TEST_F(PersonWithAPhoto, ClosingTheProgramDuringFreeRotateEndsIt) {
  PngImage opened;
  Box box;
  OPEN_PHOTO("transform-close-on-display", Photo{"turn me.jpg", kPhotoWidth, kPhotoHeight, Squares, PhotoBox}, opened,
             box);
  auto inside = [&](const PngImage& s) { return Changed(s, opened, box.left + 10, box.top + 10, box.right - 10, box.bottom - 10); };
  const int area = (box.right - box.left - 20) * (box.bottom - box.top - 20);
  // Select > All and Alt+Backspace fill the photo: a change to ask about.
  Tool("key ctrl+a");
  Tool("key alt+BackSpace");
  PngImage filled;
  ASSERT_TRUE(ShotUntil(*server_, name_ + "-filled", filled, [&](const PngImage& s) { return inside(s) > area / 2; }))
      << "the selection was not filled (see " << name_ << "-filled.png)";
  Tool("key ctrl+4");
  PngImage handles;
  ASSERT_TRUE(ShotUntil(*server_, name_ + "-box", handles, [&](const PngImage& s) {
    return Changed(s, filled, box.right - 8, box.bottom - 8, box.right, box.bottom) > 20;
  })) << "no box with handles came up (see " << name_ << "-box.png)";
  ASSERT_TRUE(ClickFrameCloseBox());
  PngImage asked;
  ASSERT_TRUE(ShotUntil(*server_, name_ + "-asked", asked, [&](const PngImage& s) {
    return Changed(s, handles, 0, 0, 1024, 768) > 2000;
  })) << "the close box did nothing (see " << name_ << "-asked.png)";
  Tool("key alt+d");
  int code = -1;
  const bool ended = WaitFor([&] { return (code = running_->Ended()) >= 0; }, std::chrono::seconds(30));
  PngImage closing;
  if (!ended) Screenshot(*server_, name_ + "-closing", closing);
  ASSERT_TRUE(ended) << "the program did not end after Don't Save (see " << name_ << "-closing.png)";
  EXPECT_EQ(code, 0);
}

// The box of the pixels that differ between two shots (left > right when none).
Box ChangedBox(const PngImage& a, const PngImage& b) {
  Box box{a.width, a.height, 0, 0};
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x)
      if (PixelAt(a, x, y) != PixelAt(b, x, y)) {
        box.left = std::min(box.left, x), box.top = std::min(box.top, y);
        box.right = std::max(box.right, x + 1), box.bottom = std::max(box.bottom, y + 1);
      }
  return box;
}

TEST_F(PersonWithAPhoto, FreeRotateShowsItsAngleInTheInfoPaletteAndEscapeBringsTheTip) {
  PngImage opened;
  Box box;
  OPEN_PHOTO("transform-angle", Photo{"angle photo.jpg", kPhotoWidth, kPhotoHeight, Squares, PhotoBox}, opened,
             box);
  // View > Palettes > Show Info (the fifth item): the palette is what changed.
  Tool("key alt+v");
  Tool("sleep 0.3 key p sleep 0.3");
  for (int i = 1; i < 5; ++i) Tool("key Down");
  Tool("key Return");
  PngImage withInfo;
  ASSERT_TRUE(ShotUntil(*server_, name_ + "-info", withInfo, [&](const PngImage& s) {
    const Box changed = ChangedBox(opened, s);
    return changed.right - changed.left > 60 && changed.bottom - changed.top > 60;
  })) << "View > Palettes > Show Info showed no palette (see " << name_ << "-info.png)";
  ASSERT_TRUE(Settled("info", withInfo));
  const Box info = ChangedBox(opened, withInfo);
  ASSERT_TRUE(info.right <= box.left || info.left >= box.right || info.bottom <= box.top || info.top >= box.bottom)
      << "the Info palette covers the photo (see " << name_ << "-info.png)";

  Tool("key ctrl+a");
  Tool("key ctrl+4");
  PngImage handles;
  ASSERT_TRUE(ShotUntil(*server_, name_ + "-box", handles, [&](const PngImage& s) {
    return Changed(s, withInfo, box.right - 8, box.bottom - 8, box.right, box.bottom) > 20;
  })) << "no box with handles came up (see " << name_ << "-box.png)";
  ASSERT_TRUE(Settled("box", handles, true));

  // The bottom-right handle held at three places along a turn: each time the
  // Info palette shows something else (the angle), while the button is down.
  Tool(At(box.right - 3, box.bottom - 3) + " sleep 0.3 mousedown 1 sleep 0.3");
  std::vector<PngImage> held;
  for (const auto& [dx, dy] : {std::pair{-6, -20}, {-25, -45}, {-50, -60}}) {
    Tool(At(box.right + dx, box.bottom + dy) + " sleep 0.3");
    PngImage shot;
    const std::string step = name_ + "-held-" + std::to_string(held.size() + 1);
    EXPECT_TRUE(ShotUntil(*server_, step, shot, [&](const PngImage& s) {
      const PngImage& last = held.empty() ? handles : held.back();
      return Changed(s, last, info.left, info.top, info.right, info.bottom) > 0;
    })) << "the Info palette does not follow the drag (see " << step << ".png)";
    held.push_back(shot);
  }
  Tool("mouseup 1");
  PngImage dragged;
  ASSERT_TRUE(Settled("dragged", dragged, true));

  // Escape cancels: the photo comes back and the tip card shows over the
  // frame, beyond the photo and the Info palette.
  Tool("key Escape");
  PngImage tip;
  EXPECT_TRUE(ShotUntil(*server_, name_ + "-tip", tip, [&](const PngImage& s) {
    int card = 0;
    for (int y = 0; y < s.height; ++y)
      for (int x = 0; x < s.width; ++x) {
        const bool nearPhoto = x >= box.left - 20 && x < box.right + 20 && y >= box.top - 20 && y < box.bottom + 20;
        const bool inInfo = x >= info.left && x < info.right && y >= info.top && y < info.bottom;
        card += !nearPhoto && !inInfo && PixelAt(s, x, y) != PixelAt(dragged, x, y);
      }
    // The card may come over the photo's lower right part.
    const int midX = (box.left + box.right) / 2, midY = (box.top + box.bottom) / 2;
    return Changed(s, opened, box.left + 10, box.top + 10, midX, midY) == 0 && card > 2000;
  })) << "Escape did not bring the photo back and the tip card (see " << name_ << "-tip.png)";
}

}  // namespace
