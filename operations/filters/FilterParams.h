#pragma once
// An entry of the filter list, which the built-in filters and the filter
// plug-ins share: its command number, the case table that says whether and
// how the filter runs on each kind of target, and the operations the Filter
// menu calls (name, category, enabling, running).
//
// The seven filter cases of a target: 1 no selection on a flat image (or a
// layer without transparency, or targets beyond the layer's channels); 2 the
// same with a selection; 3 a floating selection that holds the targets; 4
// and 5 a layer whose transparency may be edited, without and with a
// selection; 6 and 7 a layer whose transparency is protected.
#include <array>
#include <cstdint>

#include "framework/commands/HandlerChain.h"
#include "imagedata/ChannelMasks.h"
#include "toolbox/CountedString.h"

class TImageDocument;
class TView;

// Input handling (how the filter's input planes are made) and output
// handling (how its result is put back), per case; 0 means the case cannot
// be filtered.
enum FilterHandling : uint8_t {
  kHandlingUnsupported = 0,
  kHandlingStraight = 1,
  kHandlingMatteBlack = 2,
  kHandlingMatteGrey = 3,
  kHandlingMatteWhite = 4,
  kHandlingDefringe = 5,
  kHandlingClearToBlack = 6,
  kHandlingClearToGrey = 7,
  kHandlingClearToWhite = 8,
  kHandlingBehind = 9,
  kHandlingClearToBackground = 10,
  kHandlingClearToForeground = 11,
};

struct FilterCaseEntry {
  uint8_t input = 0;
  uint8_t output = 0;
  uint8_t flags = 0;
  uint8_t spare = 0;
};
using FilterCaseTable = std::array<FilterCaseEntry, 7>;  // cases 1 to 7

class TFilterParams : public TBaseObject {
 public:
  TFilterParams() = default;

  // The texts of the Filter menu; empty in the base.
  virtual void GetCategory(CountedString& out);
  virtual void GetName(CountedString& out);
  // Whether the filter can run on the view's document.
  virtual bool IsEnabledFor(TView* view);
  // The case the filter runs a target of the given case as, or -1.
  virtual int16_t ChooseCase(int16_t filterCase);
  // Runs the filter on the view, showing its dialog when asked.
  virtual void Perform(TView* view, bool showDialog) = 0;

  // The chosen case of the view's target is positive.
  bool SupportsDocument(TView* view);
  void SetFlag(uint8_t flag) { flag_ = flag; }
  uint8_t Flag() const { return flag_; }
  bool IsPlugIn() const { return plugIn_ != 0; }
  CommandNumber Command() const { return command_; }
  void SetCommand(CommandNumber command) { command_ = command; }
  const FilterCaseTable& Cases() const { return cases_; }
  const FilterCaseEntry& CaseEntry(int16_t filterCase) const { return cases_[size_t(filterCase - 1)]; }

 protected:
  void SetCases(const FilterCaseTable& cases) { cases_ = cases; }
  void SetPlugIn(bool plugIn) { plugIn_ = plugIn ? 1 : 0; }

 private:
  CommandNumber command_ = 0;
  uint8_t flag_ = 0;
  uint8_t plugIn_ = 0;
  FilterCaseTable cases_{};
};

// The case of the document's target channels (1 to 7).
int16_t ComputeFilterCase(const TImageDocument& document, ChannelMaskBits target);
// Both handlings of a case 1..7 are non-zero.
bool FilterCaseSupported(const FilterCaseTable& cases, int16_t filterCase);
// The case itself when supported; else 4 tries 6 and 5 tries 7; then 4 and
// 6 try 3; otherwise -1.
int16_t ChooseFilterCase(const FilterCaseTable& cases, int16_t filterCase);
