#pragma once
// The preference unit 'conv': it reads and writes what the mode-change
// dialogs remember between runs, and sets up and dispatches the Mode menu of
// the active image view.
#include <cstdint>

#include "framework/prefs/PrefsUnit.h"
#include "operations/modes/ModeConversionSettings.h"

class TModeConversionPrefs final : public TLinkedPrefsUnit {
 public:
  static constexpr int16_t kVersion = 7;
  TModeConversionPrefs();

  // The fields in their stored order; the previous palette only when its
  // flag is set. A missing or damaged block leaves the defaults; a grey size
  // ratio below 1 reads as 1.
  void ReadBlock(TStreamReader* reader) override;
  void WriteBlock(TStreamWriter& writer) override;
  void SetupMenus(PrefsViewContext& context) override;
  bool DoMenuCommand(int32_t command, PrefsViewContext& context) override;

  ModeConversionSettings& Settings() { return settings_; }

 private:
  ModeConversionSettings& settings_ = RememberedModeConversion();
};

TModeConversionPrefs& ModeConversionPrefs();

// The 'conv' unit, the grey-to-bitmap diffusion of channel sets and the
// dialogs' classes, at start-up.
void InstallModeConversion();
