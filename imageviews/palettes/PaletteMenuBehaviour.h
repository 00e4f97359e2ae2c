#pragma once
// The palette menu behaviour ('pltt'), attached to the application: it names,
// enables and performs the show and hide commands of every panel and hands
// the panels' own menu commands to them.
#include <cstdint>

#include "framework/commands/HandlerChain.h"

constexpr FourCharCode kPaletteMenuBehaviourID = FourCC("pltt");

class TPaletteMenuBehaviour : public TAttachedHandler {
 public:
  TPaletteMenuBehaviour() { SetIdentifier(kPaletteMenuBehaviourID); }
  void HandleSetupMenus() override;
  int32_t HandleMenuCommand(CommandNumber command) override;

  // Each panel's show command reads "Show ..." or "Hide ..." and is enabled;
  // then the panel sets up its own items.
  void SetupPaletteMenus();
  // A show command brings its panel to the front (or hides its palette when
  // it is in front already); other commands go to the panels in turn.
  bool DoPaletteCommand(CommandNumber command);
};

// The behaviour's set-up and commands, for windows in front of the
// application (dialogs); nothing (false) while there is no behaviour.
void PaletteMenusSetup();
bool PaletteMenusDoCommand(CommandNumber command);

// Made and attached to the application by the palette module's start, taken
// off and freed by its end.
void AttachPaletteMenuBehaviour();
void DropPaletteMenuBehaviour();
