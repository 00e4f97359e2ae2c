#pragma once
// The behaviours that answer guide commands. The window behaviour stays on
// the shell's node for the whole run and sees every guide command first (after
// the current activity); of the four "vxmt" behaviours at most one is
// attached at a time, the one that belongs to the guide window shown.
#include <cstdint>

#include "framework/commands/HandlerChain.h"

constexpr FourCharCode kGuideCommandBehaviourID = FourCC("vxmt");

// A behaviour that answers event 10000 by the guide command's number; what it
// does not know goes on to the next behaviour and finally the owner.
class TGuideCommandBehaviour : public TAttachedHandler {
 public:
  int32_t HandleEvent(EventCode code, THandlerNode* source, void* data) override;
  // True when the number was answered.
  virtual bool DoGuideCommand(int32_t number, THandlerNode* source) = 0;
};

// The main buttons' commands: the three main modes and the guide windows.
class TGuideWindowBehavior : public TGuideCommandBehaviour {
 public:
  bool DoGuideCommand(int32_t number, THandlerNode* source) override;
};

// The activity commands and help, while a guide window of 9994-9996 shows.
class TActivityStarterBehavior : public TGuideCommandBehaviour {
 public:
  TActivityStarterBehavior() { SetIdentifier(kGuideCommandBehaviourID); }
  bool DoGuideCommand(int32_t number, THandlerNode* source) override;
};

// The open, layer and document behaviours of the guide windows 10002, 10003
// and 10030, and 10004.
class TGuideOpenBehavior : public TGuideCommandBehaviour {
 public:
  TGuideOpenBehavior() { SetIdentifier(kGuideCommandBehaviourID); }
  bool DoGuideCommand(int32_t number, THandlerNode* source) override;
};

// The editing commands: every one needs a document, and makes the guided
// default tool current first.
class TGuideLayerBehavior : public TGuideCommandBehaviour {
 public:
  TGuideLayerBehavior() { SetIdentifier(kGuideCommandBehaviourID); }
  bool DoGuideCommand(int32_t number, THandlerNode* source) override;
  // The background colour becomes white; the hint panel of the current
  // painting tool closes, and with it the tool (the default tool comes back).
  static void CloseHintPanel();
};

class TGuideDocumentBehavior : public TGuideCommandBehaviour {
 public:
  TGuideDocumentBehavior() { SetIdentifier(kGuideCommandBehaviourID); }
  bool DoGuideCommand(int32_t number, THandlerNode* source) override;
};

// The picture panel (view id) of an activity command, or 0 for a number that
// starts no activity.
int16_t ActivityPicturePanel(int32_t command);
// Activity commands refused on Windows NT (alert 10038).
bool RefusedOnWindowsNT(int32_t command);
