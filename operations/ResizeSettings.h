#pragma once
// What the size commands remember between runs: the 'resz' unit keeps the
// file-size lock of Image Size and the Auto Resolution settings, which the
// Auto Resolution dialog (Auto in Image Size) edits; the unit also enables
// and dispatches Image Size and Canvas Size.
#include <cstdint>

#include "framework/dialogs/TGDialog.h"
#include "framework/prefs/PrefsUnit.h"
#include "toolbox/Fixed.h"

class TFixedPoint;
class TRadioCluster;
class TScreenFreqUnit;

inline constexpr int16_t kAutoResolutionDialogTemplate = 1480;

// The Auto Resolution settings: a screen frequency (16.16 lines per inch),
// its unit (1 per inch, 2 per centimetre) and the quality 0..2.
struct AutoResolutionRecord {
  Fixed frequency = 0x00850000;
  int16_t frequencyUnit = 1;
  int16_t quality = 1;
};

// The resolution Auto gives for the settings (16.16 pixels per inch):
// quality 0 the frequency (at most 72), 1 one and a half times it, 2 twice.
Fixed AutoResolutionFor(const AutoResolutionRecord& record);

class TResizePrefsUnit final : public TLinkedPrefsUnit {
 public:
  static constexpr int16_t kVersion = 5;
  TResizePrefsUnit();

  void ReadBlock(TStreamReader* reader) override;
  void WriteBlock(TStreamWriter& writer) override;
  // The menu items of Image Size and Canvas Size (SizeCommands.cpp).
  void SetupMenus(PrefsViewContext& context) override;
  bool DoMenuCommand(int32_t command, PrefsViewContext& context) override;

  bool fileSizeLock = true;
  AutoResolutionRecord autoResolution;
};
TResizePrefsUnit& ResizePrefsUnit();

class TAutoResDialog : public TTGDialog {
 public:
  int32_t DoEvent(EventCode code, THandlerNode* source, void* data) override;
  void SetUpItems() override;
  void Setup(const AutoResolutionRecord& record);
  AutoResolutionRecord GetRecord();

 private:
  TScreenFreqUnit* unit_ = nullptr;
  TFixedPoint* field_ = nullptr;
  TRadioCluster* quality_ = nullptr;
  double frequency_ = 133;  // lines per inch
};

// The resolution of the Auto Resolution dialog; false when cancelled.
bool RunAutoResolution(Fixed& resolution);
TDialogPosition& AutoResolutionDialogPosition();
