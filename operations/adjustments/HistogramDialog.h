#pragma once
// The Histogram dialog (engine command 1064): the graph of the counts of a
// document's levels over the selection, per channel or for luminosity, with
// the mean, the standard deviation, the median and the pixel count, and the
// level, count and percentile under the cursor or over a dragged range.
#include <cstdint>

#include "framework/dialogs/TGDialog.h"
#include "framework/prefs/PrefsUnit.h"
#include "imagedata/ChannelMasks.h"
#include "operations/adjustments/Histogram.h"

class TBandRamp;
class THistogramView;
class TImageDocument;
class TPopup;
class TStaticText;

constexpr CommandNumber kHistogramCommand = 1064;
constexpr int16_t kHistogramDialogTemplate = 1980;

class THistogramDialog : public TTGDialog {
 public:
  bool DoIdle(int phase) override;
  int32_t DoEvent(EventCode code, THandlerNode* source, void* data) override;

  // The counts stay the caller's. The luminosity flag tells that slot 0
  // holds luminosity (the composite).
  void Setup(TView* view, const HistogramCounts* counts, ChannelMaskBits mask, bool luminosity);
  // Shows slot n: its graph, ramp and statistics.
  void ShowSlot(int16_t slot);
  void ShowStatistics();
  // The readouts of one level (-1: empty) or of a range of levels.
  void ShowLevel(int16_t level);
  void ShowRange(int16_t first, int16_t last);

  int16_t ShownSlot() const { return slot_; }
  bool FirstSlotIsLuminosity() const { return firstIsLuminosity_; }
  int16_t CursorLevel() const { return cursorLevel_; }

 private:
  void FindItems();
  // The channel the shown slot stands for (-1: the composite).
  int16_t ChannelOfSlot(int16_t slot) const;
  void SetItemText(TStaticText* item, const CountedString& text);
  const int32_t* Counts() const;

  TView* view_ = nullptr;
  TImageDocument* document_ = nullptr;
  const HistogramCounts* counts_ = nullptr;
  int16_t slot_ = 0;
  ChannelMaskBits menuMask_ = 0;
  bool firstIsLuminosity_ = false;
  bool indexed_ = false;
  int64_t total_ = 0;
  int16_t cursorLevel_ = -1;
  THistogramView* graph_ = nullptr;
  TBandRamp* ramp_ = nullptr;
  TPopup* band_ = nullptr;
  TStaticText* channel_ = nullptr;
  TStaticText* mean_ = nullptr;
  TStaticText* deviation_ = nullptr;
  TStaticText* median_ = nullptr;
  TStaticText* pixels_ = nullptr;
  TStaticText* level_ = nullptr;
  TStaticText* count_ = nullptr;
  TStaticText* percentile_ = nullptr;
};

// Counts the view's channels (with Alt held at the menu command, every
// channel of the document's target that has a plane) and runs the dialog
// at its remembered place. Cancel, and failures, end in a raise; the counts
// and the dialog are freed on every path.
void RunHistogramDialog(TView* view);
TDialogPosition& HistogramDialogPosition();

// The unit that offers command 1064 for 8-bit documents and runs it.
class THistogramPrefsUnit final : public TLinkedPrefsUnit {
 public:
  THistogramPrefsUnit();
  void ReadBlock(TStreamReader*) override {}
  void WriteBlock(TStreamWriter&) override {}
  void SetupMenus(PrefsViewContext& context) override;
  bool DoMenuCommand(int32_t command, PrefsViewContext& context) override;
};
THistogramPrefsUnit& HistogramPrefsUnit();

// Registers the graph and the dialog and makes the unit.
void InstallHistogramDialog();
