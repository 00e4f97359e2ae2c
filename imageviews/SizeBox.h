#pragma once
// The size box at the bottom left of an image window, beside the horizontal
// scroll bar. It shows one readout chosen for all windows at once: the
// document's sizes, the scratch sizes or the efficiency. Pressing it shows
// the image's width, height, channels and resolution while the button is
// held. It also runs the page preview for its document.
#include <array>
#include <cstdint>
#include <string>

#include "framework/views/View.h"

class TImageDocument;

constexpr CommandNumber kDocumentSizesCommand = 1144;
constexpr CommandNumber kScratchSizesCommand = 1145;
constexpr CommandNumber kEfficiencyCommand = 5070;

class TSizeBox : public TView {
 public:
  void Init(TView* superview, LongPoint location, TImageDocument* document);
  void Draw(const LongRect& rect) override;
  // A press shows the size information until the button is released.
  void MakeMouseCommand(LongPoint point, void* event, int32_t extra) override;
  void SetFrame(const LongRect& rect, bool redraw) override;

  TImageDocument* Document() const { return document_; }
  int32_t Value1() const { return value1_; }
  int32_t Value2() const { return value2_; }
  // Stores a readout; false when it held that one already.
  bool StorePair(int32_t value1, int32_t value2);
  // The text the box shows for its readout.
  std::string ReadoutText() const;
  // Shows the size information popup while the button is held.
  void ShowSizeInfo(LongPoint pressScreen, LongPoint cornerScreen);
  // Builds and runs the page preview of the document; returns when it is
  // dismissed.
  void RunPagePreview();

 private:
  TImageDocument* document_ = nullptr;
  int32_t value1_ = -1;
  int32_t value2_ = -1;
};

// The readout of all size boxes: 0 document sizes, 1 scratch sizes, 2 efficiency.
int16_t SizeBoxMode();
void SetSizeBoxMode(int16_t mode);
// Computes the readout (for the box's document; for every open document
// without a box) and hands it to the size boxes.
void UpdateSizeBoxes(TSizeBox* box, bool redraw);
// After an image command outside a busy scope: the efficiency readout follows.
void RefreshEfficiencyReadout();
// The efficiency for busy and inner (scratch) time totals: 100 without busy
// time, else the share not spent on the scratch disk plus 5, at most 100.
int32_t ComputeEfficiency(uint32_t busy, uint32_t inner);
// The four lines of the size information (width, height, channels,
// resolution), labels in front.
std::array<std::string, 4> SizeInfoLines(const TImageDocument& document);
// Makes the 'stat' unit and its behaviour. Called once at start.
void InstallSizeBoxes();
