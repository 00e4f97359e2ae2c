#pragma once
// The print behaviour ('prnt') a view carries while it can be printed. The
// printing layer derives from it; this base does nothing, so that a view
// forwards to it without asking what it is.
#include <cstdint>

#include "framework/commands/HandlerChain.h"
#include "toolbox/LongRect.h"

constexpr FourCharCode kPrintBehaviourID = FourCC("prnt");

class TPrintBehaviour : public TAttachedHandler {
 public:
  TPrintBehaviour() { SetIdentifier(kPrintBehaviourID); }
  virtual void RecomputePages() {}
  // Forgets the pages (a revert of a document without a file).
  virtual void ResetPages() {}
  virtual void PrintRangeHook() {}
  virtual void ViewSizeChanged() {}
  virtual void PrintSetupHook() {}
  // The coordinate as limited by the current page; 0 without pages.
  virtual int32_t PrintLimit(int, int32_t, bool*) { return 0; }
  virtual void AdjustPrintSize(LongPoint&) {}
  virtual void SetPrintOrigin(LongPoint) {}
};
