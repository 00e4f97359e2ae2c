/*
 * Turns arrow key presses into moves of the selection or layer of an image view. The installed
 * hook decides whether a key applies, then one offset is summed from the pressed key and the
 * repeats already queued, so a held key yields one larger move instead of a backlog of small ones.
 * That offset either extends the last performed move or is posted as a new move command. No state
 * is kept here between keys.
 */
#include "tools/MoveNudge.h"

#include "framework/application/Application.h"
#include "framework/commands/EventRecord.h"
#include "imagedata/commands/ChannelSnapshot.h"
#include "imagedata/document/ImageDocument.h"
#include "platform/user/Message.h"
#include "appframe/InputPlumbing.h"
#include "tools/MoveCommand.h"
#include "tools/MoveTool.h"
#include "editing/Tool.h"
#include "imageviews/RasterView.h"
#include "imageviews/ViewServices.h"

namespace {

constexpr uint8_t kLeft = 28, kRight = 29, kUp = 30, kDown = 31;

void AddStep(LongPoint& offset, TRasterView* view, uint8_t key, bool shift) {
  offset = offset.Add(ComputeNudgeOffset(view, key, shift));
}

uint8_t ArrowOfVirtualKey(WPARAM key) {
  switch (int(key)) {
    case VK_LEFT: return kLeft;
    case VK_RIGHT: return kRight;
    case VK_UP: return kUp;
    case VK_DOWN: return kDown;
    default: return 0;
  }
}

// Takes the arrow-key repeats waiting in the queue into the offset: key-ups
// are dropped, an arrow key-down is one more step (without Shift) while
// neither Ctrl nor Alt was held; anything else stays queued and ends it.
void TakeQueuedArrowKeys(TRasterView* view, LongPoint& offset, bool coalesce) {
  MSG message;
  // Peeking without removing leaves a key that ends the run in the queue for normal handling.
  while (PeekMessage(&message, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_NOREMOVE)) {
    if (message.message == WM_KEYUP || message.message == WM_SYSKEYUP) {
      PeekMessage(&message, nullptr, message.message, message.message, PM_REMOVE);
      continue;
    }
    const uint8_t arrow = message.message == WM_KEYDOWN ? ArrowOfVirtualKey(message.wParam) : 0;
    // Without coalescing, leading key-ups are still dropped, but the first key-down stays queued.
    if (arrow == 0 || !coalesce) return;
    PeekMessage(&message, nullptr, message.message, message.message, PM_REMOVE);
    AddStep(offset, view, arrow, false);
  }
}

bool LayerMoveToolSelected() {
  TTool* layerMove = GetToolShortcuts().layerMove;
  return layerMove != nullptr && SelectedTool() == layerMove;
}

void PostNudge(TRasterView* view, LongPoint offset, bool duplicate, bool outlineOnly) {
  TImageDocument* document = view->Document();
  const bool floatHolds = document->FloatChannelsMatch(ViewTargetMask(view, document));
  // Steps can cancel out: Left then a queued Right sums to zero. That is dropped only if the float
  // already matches the target channels and no duplicate is wanted; otherwise a command is posted
  // even with a zero offset.
  if (offset == LongPoint{}) {
    if (floatHolds && !duplicate) return;
  } else if ((floatHolds || outlineOnly) && !duplicate) {
    // When there is no last move or Extend refuses, control falls through to a new command.
    if (TMoveCommand* move = LastPerformedMove(view); move != nullptr && move->Extend(offset, outlineOnly, true))
      return;
  }
  gApplication->PostCommand(NewMoveCommand(view, offset, outlineOnly, duplicate, true));
}

}  // namespace

// Relies on the four key codes being consecutive, from kLeft to kDown.
bool IsArrowKey(uint8_t key) { return key >= kLeft && key <= kDown; }

LongPoint ComputeNudgeOffset(TRasterView* view, uint8_t key, bool shift) {
  int32_t stepV = 1, stepH = 1;
  TImageDocument* document = view->Document();
  if (shift && document != nullptr) {
    const LongPoint step = document->NudgeStep();
    // Divides by 32, rounding to nearest: 47 gives 1, 48 gives 2, and below 16 gives no movement.
    stepV = (step.v + 16) >> 5;
    stepH = (step.h + 16) >> 5;
  } else if (view->Zoom() < -1) {
    // At zoom -4 a plain step is 4; at -1 and above it stays 1.
    stepV = stepH = -view->Zoom();
  }
  switch (key) {
    case kLeft: return {0, -stepH};
    case kRight: return {0, stepH};
    case kUp: return {-stepV, 0};
    case kDown: return {stepV, 0};
    default: return {};
  }
}

void NudgeSelectionByKey(TRasterView* view, const EventRecord& event) {
  const bool control = (event.modifiers & kControlModifier) != 0;
  const bool alt = (event.modifiers & kAltModifier) != 0;
  const bool shift = (event.modifiers & kShiftModifier) != 0;
  LongPoint offset;
  AddStep(offset, view, event.CharacterCode(), shift);
  TakeQueuedArrowKeys(view, offset, !control && !alt);
  // Alt alone duplicates, Ctrl with Alt moves the outline only, and Ctrl alone moves plainly.
  PostNudge(view, offset, alt && !control, alt && control);
}

void InstallArrowKeyNudge() {
  GetImageViewHooks().arrowKey = [](TRasterView* view, const EventRecord& event, bool commandKey) {
    TImageDocument* document = view != nullptr ? view->Document() : nullptr;
    if (document == nullptr) return false;
    // With a selection the key is taken whatever the tool or command key; without one, the layer
    // move tool must be selected and commandKey false.
    if (!document->HasSelection() && (commandKey || !LayerMoveToolSelected())) return false;
    NudgeSelectionByKey(view, event);
    return true;
  };
}
