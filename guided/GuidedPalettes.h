#pragma once
// The guided interface's palettes: floating palettes of the engine that the
// guide shell builds from view templates. Three of them place themselves
// (the desktop over the whole guided area, the main button palette down its
// left edge, the banner strip across its top); the title strip of the guide
// windows and activities asks a tab callback before a tab comes forward.
#include <algorithm>
#include <array>
#include <cstdint>

#include "platform/user/WindowTypes.h"
#include "imageviews/palettes/FloatPalette.h"
#include "imageviews/palettes/PalettePanel.h"
#include "imageviews/palettes/PaletteTitle.h"

class TVXPalette : public TFloatPalette {
 public:
  // Frees its panels with it.
  ~TVXPalette() override;
  void ReadFromStream(TBaseDocument* document, TView* superview, TStreamBase* stream) override;
  // The ground of the palette where no panel or view lies.
  void Draw(const LongRect& area) override;
  // Moves the palette to its place on the screen; the plain guided palette
  // stays where it is.
  virtual void PlaceOnScreen() {}
  // Brings its frame window to the top without taking the activation.
  void BringForward();
  // Places the palette so that its outer frame (with its border and caption
  // strip) is the rectangle given (screen coordinates).
  void SetOuterFrame(const LongRect& outer);
  const ShortRect& StandardState() const { return standardState_; }
  // Part 8 takes the standard-state rectangle, keeping the frame it had;
  // any other part brings that frame back.
  void ZoomToLimit(int16_t part) override;

 private:
  ShortRect standardState_;
  LongRect unzoomed_;
};

// A guided palette that runs modally (the colour chooser, the background
// palette). Closing it tells its "cata" subview that nothing was chosen and
// ends its modal run.
class TVXPaletteModal : public TVXPalette {
 public:
  void ReadFromStream(TBaseDocument* document, TView* superview, TStreamBase* stream) override;
  void Close() override;
  // Shown with a redraw, its front panel comes live even while it runs modally.
  void SetShown(bool shown, bool redraw) override;
  void SetModal(bool on) { modal_ = on; }
  bool IsModalPalette() const { return modal_; }
  // Runs the palette modally until EndRun (or a close) ends it.
  void RunModal();
  void EndRun();
  bool Running() const { return running_; }

 private:
  bool modal_ = false;
  bool running_ = false;
};

// A palette that shows panels owned elsewhere: closing it gives them back
// unfreed.
class TVXPickerPalette : public TVXPalette {
 public:
  void Close() override;
};

class TVXDesktopPalette : public TVXPalette {
 public:
  void PlaceOnScreen() override;
};

class TVXMainButtonPalette : public TVXPalette {
 public:
  void PlaceOnScreen() override;
};

class TVXSplashPalette : public TVXPalette {
 public:
  void PlaceOnScreen() override;
};

// The top-level window (a palette's frame) around a window's port window.
HWND FrameOf(TWindow* window);

// A guided window: its frame style code becomes 8.
void MakeGuidedWindow(TFloatPalette* palette);
// Closes a window the guided interface made and frees it (with its panels).
void CloseAndFreeGuidedWindow(TWindow* window);

// A plain panel: its ground is the port's background colour.
class TVXGenericPanel : public TPalettePanel {
 public:
  void Draw(const LongRect& area) override;
};

// The tab strip of guide windows and activities: a tab comes forward only
// when the tab callback (none: always) allows it.
using TabCallback = bool (*)(TView* title, int16_t tab);

// The strip shows every title whole: when the tabs do not fit one row they
// go on in further rows of 16 pixels, and the strip is made as tall as its
// rows (FitRows).
class TVXPaletteTitle : public TPaletteTitle {
 public:
  static constexpr int16_t kRowHeight = 16;

  // Takes its title and the tab colours of scheme 1; guide windows and
  // activities set scheme 0 afterwards.
  void FinishBuild(TBaseDocument* document) override;
  void LayoutTabs(bool focus) override;
  // The rows the palette's tabs take at the strip's width.
  int16_t RowsNeeded();
  // The strip takes the height of its rows, and the palette's panels go
  // under it; true when the height changed.
  bool FitRows();
  // Where tab n (from 1) lies in the strip: its row (from 0), the left of its
  // text and the text's width.
  struct TabPlace {
    int16_t row = 0;
    int16_t left = 0;
    int16_t width = 0;
  };
  TabPlace PlaceOfTab(int16_t tab) const { return places_[size_t(std::clamp<int16_t>(tab, 1, 20) - 1)]; }
  // The tab (from 1) under a point of the strip, 0 for none.
  int16_t TabAt(ShortPoint point) const;
  // The tabs in the guided colours: those after the front tab from the last
  // leftwards, those before it from the first rightwards, the front tab last.
  void Draw(const LongRect& area) override;
  bool HandleMouseDown(LongPoint point, void* event, int32_t extra) override;
  // The tab drawn pressed (0: none).
  int16_t PressedGuideTab() const { return pressed_; }
  void SetTabCallback(TabCallback callback) { callback_ = callback; }
  // While the guard is above 0, clicks are ignored as long as a modal
  // operation runs (a modal palette clears it for its own tabs).
  void SetClickGuard(int16_t guard) { clickGuard_ = guard; }
  int16_t ClickGuard() const { return clickGuard_; }
  TabCallback Callback() const { return callback_; }
  // The press on a tab as the mouse gives it: asks the callback, then brings
  // the tab's panel forward. Answers whether it came forward.
  bool ClickTab(int16_t tab);

  // The three tab colours (16-bit components): other tabs, front tab, pressed tab.
  struct TabColours {
    uint16_t other[3];
    uint16_t front[3];
    uint16_t pressed[3];
  };
  void SetColours(const TabColours& colours) { colours_ = colours; }
  const TabColours& Colours() const { return colours_; }

 private:
  void DrawGuideTab(int16_t tab, bool front, const ShortRect& strip);

  // The tabs' places by the text widths in the guided font: one row as the
  // engine lays them out when they fit, else row after row.
  int16_t MeasureRows(int32_t stripWidth);

  std::array<TabPlace, 20> places_{};
  int16_t tabCount_ = 0;
  TabCallback callback_ = nullptr;
  TabColours colours_{};
  int16_t pressed_ = 0;
  int16_t clickGuard_ = 1;
};
