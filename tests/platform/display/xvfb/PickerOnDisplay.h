#pragma once
// The program's own colour picker reached as a person reaches it with a
// photo open: File > Preferences chooses the program's picker, View >
// Palettes shows the Picker palette, and a click on the palette's
// foreground square opens the picker dialog, whose fields lie at fixed
// places from its caption.
#include <cstdlib>
#include <string>

#include "tests/platform/display/xvfb/ProgramOnDisplay.h"

namespace picker_on_display {

using namespace program_on_display;

inline int Red(uint32_t p) { return int((p >> 16) & 0xFF); }
inline int Green(uint32_t p) { return int((p >> 8) & 0xFF); }
inline int Blue(uint32_t p) { return int(p & 0xFF); }

inline bool Near(uint32_t p, PhotoColour c, int slack = 24) {
  return std::abs(Red(p) - c.r) <= slack && std::abs(Green(p) - c.g) <= slack && std::abs(Blue(p) - c.b) <= slack;
}

// The foreground square of the Picker palette's selector while it edits the
// foreground: 28 pixels square, a black frame, a white one and a second
// black one (the square edited) round its colour. Answers its top-left
// corner (x -1: not found).
struct Corner {
  int x = -1, y = -1;
};
constexpr int kSquare = 28;
inline Corner ForegroundSquare(const PngImage& shot) {
  for (int y = 0; y + kSquare <= shot.height; ++y)
    for (int x = 0; x + kSquare <= shot.width; ++x) {
      const int last = kSquare - 1;
      if (PixelAt(shot, x, y) != 0 || PixelAt(shot, x + last, y + last) != 0) continue;
      if (PixelAt(shot, x + last, y) != 0 || PixelAt(shot, x, y + last) != 0) continue;
      if (PixelAt(shot, x + 1, y + 1) != 0xFFFFFF || PixelAt(shot, x + last - 1, y + last - 1) != 0xFFFFFF) continue;
      if (PixelAt(shot, x + 2, y + 2) != 0 || PixelAt(shot, x + last - 2, y + last - 2) != 0) continue;
      const uint32_t inside = PixelAt(shot, x + 3, y + 3);
      if (PixelAt(shot, x + last - 3, y + last - 3) != inside || PixelAt(shot, x + 14, y + 14) != inside) continue;
      return {x, y};
    }
  return {};
}

inline uint32_t SquareColour(const PngImage& shot, Corner c) { return PixelAt(shot, c.x + 14, c.y + 14); }

// The caption of a dialog in front below the frame's, other than the
// photo's (whose caption stays lit while a dialog is up): the first row of
// the active caption's colour across 300 pixels or more (wider than a
// palette's) outside the photo's caption band (top -1: none).
inline Caption FrontCaption(const PngImage& shot, const Caption& photo) {
  const uint32_t active = SystemPixel(COLOR_ACTIVECAPTION);
  for (int y = 41; y < shot.height; ++y) {
    if (photo.top >= 0 && y >= photo.top && y < photo.top + 20) continue;
    for (int x = 0; x < shot.width;) {
      int end = x;
      while (end < shot.width && PixelAt(shot, end, y) == active) ++end;
      if (end - x >= 300) return {y, x, end};
      x = end + 1;
    }
  }
  return {};
}

// The picker dialog's level fields and buttons, from its caption's left and top.
constexpr int kFieldX = 439, kRedY = 62, kGreenY = 94, kBlueY = 126, kOkX = 427, kOkY = 286, kCancelY = 318;

class PickerOnDisplay : public PersonAtTheDisplay {
 protected:
  // Waits for a window in front of the photo; its caption.
  bool NewWindow(const std::string& step, Caption& now) {
    PngImage shot;
    if (!ShotUntil(*server_, name_ + "-" + step, shot, [&](const PngImage& s) { return FrontCaption(s, photo_).top > 40; }))
      return false;
    if (!Settled(step, shot)) return false;
    now = FrontCaption(shot, photo_);
    return now.top > 40;
  }
  // Notes the photo's caption on a screenshot of the opened photo.
  ::testing::AssertionResult NotePhoto(const PngImage& opened) {
    photo_ = FrontCaption(opened, Caption{});
    if (photo_.top > 40) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the photo's window shows no caption (see " << name_ << "-opened.png)";
  }
  // File > Preferences (Ctrl+K) chooses the program's own picker; View >
  // Palettes > Show Picker (the eighth item) shows the Picker palette.
  // Answers where its foreground square lies on the settled screen.
  ::testing::AssertionResult ShowPickerPalette(Corner& square, PngImage& palette) {
    PngImage shot;
    Tool("key ctrl+k");
    Caption preferences;
    if (!NewWindow("preferences", preferences)) return ::testing::AssertionFailure() << "Ctrl+K showed no dialog";
    Tool(At(preferences.left + 234, preferences.top + 42) + " click 1");
    Settled("picker-list", shot);
    Tool(At(preferences.left + 209, preferences.top + 60) + " click 1");
    Settled("picker-chosen", shot);
    Tool("key Return");
    Settled("preferences-closed", shot);
    Tool("key alt+v");
    Tool("sleep 0.3 key p sleep 0.3");
    for (int i = 1; i < 8; ++i) Tool("key Down");
    Tool("key Return");
    if (!ShotUntil(*server_, name_ + "-palette", palette, [&](const PngImage& s) { return ForegroundSquare(s).x >= 0; }))
      return ::testing::AssertionFailure() << "no Picker palette with its foreground square (see " << name_
                                           << "-palette.png)";
    Settled("palette-settled", palette);
    square = ForegroundSquare(palette);
    if (square.x < 0)
      return ::testing::AssertionFailure() << "the Picker palette went away (see " << name_
                                           << "-palette-settled.png)";
    return ::testing::AssertionSuccess();
  }
  // Opens the picker from the foreground square; its caption.
  ::testing::AssertionResult OpenPicker(const std::string& step, Corner square, Caption& picker) {
    Tool(At(square.x + 14, square.y + 14) + " click 1");
    if (NewWindow(step, picker)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the foreground square opened no picker (see " << name_ << "-" << step
                                         << ".png)";
  }
  // Types over the text of the picker's field at the offset from its caption.
  void TypeInto(const Caption& picker, int dy, const std::string& text) {
    Tool(At(picker.left + kFieldX, picker.top + dy) + " click 1");
    Tool("key ctrl+a BackSpace");
    if (!text.empty()) Type(text, 40);
  }

  // The photo's caption.
  Caption photo_;
};

}  // namespace picker_on_display
