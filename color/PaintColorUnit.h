#pragma once
// The preference unit 'colr': the paint colours of both stores and the
// colour picker panel's state (which colour it edits, its mode, its ramp and
// its placement) between runs, and the idle behaviour 'colr' that gives the
// panel its idle time.
#include <cstdint>
#include <vector>

#include "framework/prefs/PrefsUnit.h"

class TPaintColorUnit final : public TInitTermPrefsUnit {
 public:
  TPaintColorUnit();

  void Init() override;
  // The picker panel goes with the run.
  void Terminate() override;
  // A stored colour of no known space keeps the colour it would replace.
  void ReadBlock(TStreamReader* reader) override;
  void WriteBlock(TStreamWriter& writer) override;

 private:
  // While no picker panel exists, its part of the block is kept as read.
  bool editsForeground_ = true;
  int16_t chosenMode_ = 0;
  std::vector<uint8_t> panelState_;
  int16_t tailWord_ = 4;
};

TPaintColorUnit& PaintColorUnit();
