#pragma once
// The 'calc' preference unit: Duplicate Image (command 1134) for the image
// view whose menus it takes part in, always enabled.
#include "framework/prefs/PrefsUnit.h"

class DuplicateImageUnit final : public TLinkedPrefsUnit {
 public:
  static constexpr int16_t kVersion = 9;
  DuplicateImageUnit();

  void SetupMenus(PrefsViewContext& context) override;
  bool DoMenuCommand(int32_t command, PrefsViewContext& context) override;
};

// The unit, made on first use; the dialogs' classes are registered with it.
DuplicateImageUnit& GetDuplicateImageUnit();
