#pragma once
// The guided menus: their set-up (which items are enabled and checked, the
// Short Menus item and the menu bar it chooses) and the commands they send,
// on the application. The short-menus choice is a preference unit ("vxlm").
#include <cstdint>

#include "framework/commands/HandlerChain.h"
#include "framework/prefs/PrefsUnit.h"

constexpr int16_t kFullMenuBar = 128;
constexpr int16_t kShortMenuBar = 129;

class TGuideMenuBehavior : public TAttachedHandler {
 public:
  void HandleSetupMenus() override;
  int32_t HandleMenuCommand(CommandNumber command) override;

  // The rules of the set-up: before the engine's (false) or the items the
  // guided rules decide after it (true).
  static void ApplySetupRules(bool afterEngine);
};

class TShortMenusUnit final : public TPrefsUnit {
 public:
  TShortMenusUnit();
  void ReadBlock(TStreamReader* reader) override;
  void WriteBlock(TStreamWriter& writer) override;
  bool shortMenus = false;
};
TShortMenusUnit& ShortMenusUnit();
