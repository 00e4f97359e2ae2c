#pragma once
// A photo opened from the command line, as most display tests begin: the
// photo written as a JPEG into a folder of the test's own, the program
// started on it, and the screen once the photo shows at its size and the
// screen is still.
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>

#include "tests/platform/display/xvfb/ProgramOnDisplay.h"

namespace photo_on_display {

using program_on_display::PhotoColour;
using program_on_display::PixelAt;

struct Box {
  int left = 0, top = 0, right = 0, bottom = 0;
};

// The box of the shot's pixels that pass the test (left > right when none).
template <class Test>
Box BoxOf(const PngImage& shot, Test test) {
  Box box{shot.width, shot.height, 0, 0};
  // The main buttons run down the frame's left edge, and the layers panel
  // among them shows a small copy of the photo: the photo itself lies right
  // of them.
  constexpr int kMainButtonsRight = 144;
  for (int y = 0; y < shot.height; ++y)
    for (int x = kMainButtonsRight; x < shot.width; ++x) {
      if (!test(PixelAt(shot, x, y))) continue;
      box.left = std::min(box.left, x), box.top = std::min(box.top, y);
      box.right = std::max(box.right, x + 1), box.bottom = std::max(box.bottom, y + 1);
    }
  return box;
}

// What a test opens: the JPEG's name in the test's folder, its size, its
// colours, and where it shows on a screenshot.
struct Photo {
  std::string file;
  int width = 0, height = 0;
  std::function<PhotoColour(int x, int y)> colourAt;
  std::function<Box(const PngImage& shot)> findBox;
};

class PersonWithAPhoto : public program_on_display::PersonAtTheDisplay {
 protected:
  // Writes the photo into a fresh folder named after the test (folder_),
  // starts the program on it, waits until it shows at its size (less two
  // pixels) and the screen settles: `opened` is then the screen, `box` the
  // photo's place on it. False when it cannot (skipped_ says why when the
  // test is to be skipped; otherwise a failure is added).
  bool OpenPhoto(const std::string& name, const Photo& photo, PngImage& opened, Box& box) {
    if (access("/usr/bin/cjpeg", X_OK) != 0) {
      skipped_ = "/usr/bin/cjpeg is missing (see devtools/packages.txt)";
      return false;
    }
    folder_ = std::filesystem::path(program_on_display::kOutput) / (name + "-files");
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    const std::string path = program_on_display::MakeJpegPhoto(folder_ / photo.file, photo.width, photo.height,
                                                               photo.colourAt);
    if (path.empty()) {
      ADD_FAILURE() << "cjpeg could not write the photo";
      return false;
    }
    if (!Start(name, "'" + path + "'")) return false;
    const bool shown = program_on_display::ShotUntil(*server_, name_ + "-opened", opened, [&](const PngImage& s) {
      box = photo.findBox(s);
      return box.right - box.left >= photo.width - 2 && box.bottom - box.top >= photo.height - 2;
    });
    if (!shown) {
      ADD_FAILURE() << "the photo does not show (see " << name_ << "-opened.png)";
      return false;
    }
    if (!Settled("opened", opened)) return false;
    box = photo.findBox(opened);
    return true;
  }

  std::filesystem::path folder_;
};

}  // namespace photo_on_display

// Opens the fixture's photo or ends the test.
#define OPEN_PHOTO(...) READY_OR_END(OpenPhoto(__VA_ARGS__))
