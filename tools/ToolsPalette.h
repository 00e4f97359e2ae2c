#pragma once
// The tools palette: a floating palette of tool buttons with the paint
// colours, the selection / quick-mask buttons and the three screen-mode
// buttons. The mode buttons are pictures whose picture follows their
// variant and whether they are pressed; the two clusters show the active
// document's quick-mask state and the frame's screen mode.
#include <cstdint>

#include "framework/controls/PictureControls.h"
#include "imageviews/palettes/FloatPalette.h"

constexpr int16_t kToolsPaletteTemplate = 1320;

// A picture button: picture base + 2 x variant + pressed. A click tells the
// superview (event 10 with the click).
class TModeButton : public TPicture {
 public:
  bool HandleMouseDown(LongPoint point, void* event, int32_t extra) override;
  void SetPressed(bool pressed);
  void SetVariant(int16_t variant, bool pressed);
  int16_t BaseId() const { return baseId_; }
  int16_t Variant() const { return int16_t(variant_ / 2); }
  bool IsPressed() const { return pressed_; }

 protected:
  void ReadClassFields(TStreamBase* stream) override;

 private:
  int16_t baseId_ = 0;
  int16_t variant_ = 0;  // stored doubled
  bool pressed_ = false;
};

// 'sele' (selection mode) and 'mask' (quick-mask mode).
class TMaskModeCluster : public TControl {
 public:
  int32_t DoEvent(EventCode code, THandlerNode* source, void* data) override;
  int32_t Mode() const { return mode_; }
  void SetDisplay(int32_t mode, bool marksSelected);

 private:
  int32_t mode_ = -1;
};

// 'norm' (standard window), 'menu' (full screen with the menu bar) and
// 'full' (full screen).
class TScreenModeCluster : public TControl {
 public:
  int32_t DoEvent(EventCode code, THandlerNode* source, void* data) override;
  int32_t Mode() const { return mode_; }
  void SetDisplay(int32_t mode);

 private:
  int32_t mode_ = -1;
};

class TToolsPalette : public TFloatPalette {
 public:
  ~TToolsPalette() override;
  bool IsLivePoint(LongPoint point) override;
  // The face between the buttons (the palette is never erased).
  void Draw(const LongRect& area) override;
};

// The palette and its parts (none before the 'tool' unit starts).
TToolsPalette* GetToolsPalette();
TView* GetToolsPaletteSwatches();
TMaskModeCluster* GetMaskModeCluster();
TScreenModeCluster* GetScreenModeCluster();
// Builds the palette from its template: -108 when it or one of its parts
// 'frbk', 'msk!', 'mode' is missing.
void MakeToolsPalette();
// Frees the palette (the end of the run).
void FreeToolsPalette();
// Shows the palette (placed with the others when it has no place yet).
void ShowToolsPalette();
// The palette's frame on the screen; empty while it is hidden.
LongRect GetToolsPaletteFrame();
// The mask-mode cluster: -1 without an active view, 1 while its quick mask
// is on, else 0; the quick-mask button's picture says what the colour marks.
void SetMaskModeDisplay(int32_t mode, bool marksSelected);
// Lays the frame out for screen mode 0, 1 or 2 and shows the mode.
void SetScreenMode(int32_t mode);
// The mask-mode buttons follow the active image view's document.
void UpdateMaskModeForActiveView();
// What the application frame and the views ask of the palette: its window while shown,
// its frame, the screen mode.
void InstallToolsPaletteHooks();
// Registers the palette's classes by name.
void RegisterToolsPaletteClasses();
