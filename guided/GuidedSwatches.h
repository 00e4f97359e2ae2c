#pragma once
// The swatches of the guided colour chooser: the engine's swatch grid and
// panel, answering a pick by remembering the colour and ending the chooser's
// wait.
#include <cstdint>

#include "color/ColorValue.h"
#include "imageviews/palettes/SwatchesPanel.h"

// What the guided grid tells its panel besides the engine's picks.
enum : int32_t {
  kGuideSwatchSampledEvent = 2601,     // the eyedropper used on a cell
  kGuideSwatchSampledAltEvent = 2602,  // the same with Alt held
  kGuideChooserClosedEvent = 2606,     // the chooser closed without a choice
};

class TVXColorListView : public TColorListView {
 public:
  // A press picks the cell under it and follows the mouse over the cells;
  // the release chooses the cell picked last.
  bool HandleMouseDown(LongPoint point, void* event, int32_t extra) override;
  void ApplyCursor(LongPoint point, PortRegion* region) override;
  // The cursor over a point: a painting tool's while a dialog samples
  // colours, the pick cursor over a cell, else the arrow.
  int16_t CursorKindAt(LongPoint point) const;
  // 0 at the press, 1 once the mouse went to another cell, 2 at the release.
  uint8_t TrackingState() const { return tracking_; }

 private:
  void Tell(int32_t event) { HandleEvent(event, this, nullptr); }
  uint8_t tracking_ = 0;
};

class TVXSwatchesPanel : public TSwatchesPanel {
 public:
  // The chooser's panel is none of the engine's palettes: no menu command
  // shows it and it has no palette menu.
  void FinishBuild(TBaseDocument* document) override;
  int32_t DoEvent(EventCode code, THandlerNode* source, void* data) override;
  void SetShown(bool shown, bool redraw) override;

  // Fills the grid with the swatches of the Swatches palette (the default
  // swatches when it has none).
  void TakeSwatches();
  // Mode 1: a pick answers as in the Swatches palette; mode 0: the swatch
  // under the mouse becomes the foreground colour at once.
  void SetMode(uint8_t mode) { mode_ = mode; }
  uint8_t Mode() const { return mode_; }
  // The chooser starts waiting: nothing chosen yet.
  void StartWaiting();
  bool Waiting() const { return waiting_; }
  int16_t ChosenCell() const { return chosenCell_; }
  const TColorValue& Chosen() const { return chosen_; }
  // A colour chosen elsewhere (the engine's picker) ends the wait.
  void Choose(const TColorValue& colour);

 private:
  void StopWaiting();

  bool waiting_ = false;
  int16_t chosenCell_ = -1;
  TColorValue chosen_;
  uint8_t mode_ = 1;
};
