// The Commands palette's editing list: its rows, the choice of an entry,
// and the drags that move and delete entries.
#include "imageviews/palettes/CommandsPanel.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "formats/SettingsFiles.h"
#include "framework/application/Application.h"
#include "framework/application/ResourceGetters.h"
#include "framework/commands/EventRecord.h"
#include "framework/controls/EditText.h"
#include "framework/controls/Popup.h"
#include "framework/dialogs/DialogItems.h"
#include "framework/prefs/GeneralPreferences.h"
#include "framework/prefs/PreferencesFile.h"
#include "framework/prefs/PrefsUnit.h"
#include "framework/streams/StreamReader.h"
#include "framework/streams/StreamWriter.h"
#include "framework/views/ClassRegistry.h"
#include "framework/views/ViewBuilder.h"
#include "platform/user/Input.h"
#include "appframe/Alerts.h"
#include "appframe/CommandEntry.h"
#include "appframe/DialogServiceHooks.h"
#include "appframe/InputPlumbing.h"
#include "appframe/MenuManager.h"
#include "toolbox/CountedStringTruncation.h"
#include "toolbox/CursorState.h"
#include "toolbox/EventPolling.h"
#include "toolbox/Failure.h"
#include "toolbox/FontNumbers.h"
#include "toolbox/Memory.h"
#include "toolbox/ResourceManager.h"
#include "toolbox/PenDrawing.h"
#include "toolbox/PortColors.h"
#include "toolbox/PortUtilities.h"
#include "toolbox/ShapeDrawing.h"
#include "toolbox/StringList.h"
#include "toolbox/TextDrawing.h"
#include "imageviews/palettes/FloatPalette.h"
#include "imageviews/palettes/PaletteArrangement.h"

namespace {

constexpr Rgb48Color kBlack{0, 0, 0};
constexpr int16_t kDragCursor = 1202;

}  // namespace

// One function shared by all lists and handed to FollowHeldButton while an entry is dragged. It is
// empty until someone assigns to the reference.
std::function<void()>& TCommandsList::TrackingPass() {
  static std::function<void()> pass;
  return pass;
}

// The list keeps just the pointer, so the set must stay alive while it is attached; null detaches
// it. The selection is a row number in the old set and therefore goes back to 0.
void TCommandsList::SetCommandSet(TCommandSet* set) {
  set_ = set;
  selected_ = 0;
  Refit();
}

void TCommandsList::Refit() {
  const int32_t count = set_ != nullptr ? set_->Count() : 0;
  LongRect frame = GetFrame();
  int32_t height = count * kCommandRowHeight;
  // At least as tall as the enclosing view, so the area under the last row belongs to the list and
  // a click there can clear the selection.
  if (const TView* enclosing = GetSuperview()) height = std::max(height, enclosing->GetSize().v);
  if (frame.bottom - frame.top != height) {
    frame.bottom = frame.top + height;
    SetFrame(frame, false);
  }
}

void TCommandsList::DrawRow(int32_t row, bool selected) {
  // Rows outside the set are ignored. Select and DrawInsertionLine count on this when they pass 0
  // or the row after the last.
  if (set_ == nullptr || row < 1 || row > set_->Count()) return;
  const ShortRect r{int16_t((row - 1) * kCommandRowHeight), 0, int16_t(row * kCommandRowHeight), int16_t(GetSize().h)};
  DrawCommandButton(set_->GetEntry(row), r, selected, true);
}

void TCommandsList::Draw(const LongRect& update) {
  SetPortForeRGB({0xFFFF, 0xFFFF, 0xFFFF});
  PaintRectWithForeColor(update.ToShortRect());
  if (set_ == nullptr) return;
  for (int32_t row = 1; row <= set_->Count(); ++row) DrawRow(row, row == selected_);
}

void TCommandsList::Select(int32_t row) {
  if (set_ == nullptr || row < 0 || row > set_->Count()) row = 0;
  const int32_t previous = selected_;
  // The change event goes out even if the row is the same as before, and with the new selection
  // already in place.
  selected_ = row;
  if (FocusDrawing()) {
    DrawRow(previous, false);
    DrawRow(row, true);
  }
  HandleEvent(kCommandListChangedEvent, this, nullptr);
}

void TCommandsList::ApplyCursor(LongPoint, PortRegion*) {
  if (gApplication != nullptr && gApplication->ModalLevel() == 2 && QueryControlKeyState())
    SetCursorFromId(kDeleteCursor);
  else
    SetCursorFromRecord(kArrowCursorRecord);
}

void TCommandsList::MoveCommandEntry(int32_t row, int32_t position) {
  if (set_ == nullptr || position == row || position == row + 1) return;
  // The moved entry becomes the selected one, at its new index.
  selected_ = set_->MoveEntry(row, position);
  ForceRedraw();
  HandleEvent(kCommandListChangedEvent, this, nullptr);
}

// The position names a gap: 1 is above the first row, count + 1 below the last.
void TCommandsList::DrawInsertionLine(int32_t position, bool on) {
  if (position < 1 || !FocusDrawing()) return;
  const int16_t v = int16_t((position - 1) * kCommandRowHeight);
  SetPortForeRGB(on ? kBlack : Rgb48Color{0xFFFF, 0xFFFF, 0xFFFF});
  // The line covers one pixel on either side of the boundary. Wiping it damages both neighbouring
  // rows, which is why both are drawn again.
  PaintRectWithForeColor({int16_t(v - 1), 0, int16_t(v + 1), int16_t(GetSize().h)});
  if (!on) {
    DrawRow(position - 1, position - 1 == selected_);
    DrawRow(position, position == selected_);
  }
}

bool TCommandsList::HandleMouseDown(LongPoint point, void* eventData, int32_t) {
  EventRecord event;
  if (eventData != nullptr) event = *static_cast<EventRecord*>(eventData);
  // Sent before the selection or the set changes, so a receiver still finds the old selected row.
  HandleEvent(kCommandListLeavingEvent, this, nullptr);
  const int32_t count = set_ != nullptr ? set_->Count() : 0;
  // Negative heights are caught first, since the division rounds towards zero and would turn a
  // point just above the list into row 1.
  const int32_t row = point.v >= 0 ? point.v / kCommandRowHeight + 1 : 0;
  if (row < 1 || row > count) {
    Select(0);
    return true;
  }
  if (((event.modifiers | CurrentModifiers()) & kControlModifier) != 0) {
    // The selection is put right before the row goes: with row 4 selected, deleting row 2 makes it
    // 3, and deleting the selected row leaves none.
    if (row == selected_) selected_ = 0;
    if (selected_ > row) --selected_;
    set_->Delete(row);
    Refit();
    ForceRedraw();
    HandleEvent(kCommandListChangedEvent, this, nullptr);
    return true;
  }
  Select(row);
  const LongRect rowRect{(row - 1) * kCommandRowHeight, 0, row * kCommandRowHeight, GetSize().h};
  bool dragging = false;
  int32_t shown = 0;
  int32_t position = 0;
  FollowHeldButton(TrackingPass(), [&](ShortPoint screen) {
    const LongPoint local = ScreenToViewPoint(this, screen);
    // A drag begins once the pointer leaves the pressed row, so a plain click only selects. After
    // that it stays a drag, even back over the row.
    if (!dragging && !rowRect.ContainsPoint(local)) {
      dragging = true;
      SetCursorFromId(kDragCursor);
    }
    // Computed afresh on each pass, so letting go beside the list, or more than a row above it,
    // moves nothing.
    position = 0;
    if (dragging && local.h >= 0 && local.h < GetSize().h && local.v >= -kCommandRowHeight) {
      // Rounds to the nearest boundary. If rows were 20 high, a pointer at 45 would give (45 + 10)
      // / 20 + 1 = 3, the gap at 40, and one at 50 the next gap. Below the last row the clamp
      // keeps count + 1.
      position = std::clamp<int32_t>((local.v + kCommandRowHeight / 2) / kCommandRowHeight + 1, 1, count + 1);
      const LongRect gap{(position - 1) * kCommandRowHeight - 1, 0, (position - 1) * kCommandRowHeight + 1,
                         GetSize().h};
      ScrollRectIntoView(gap, gap.Size(), true);
    }
    // Both gaps that touch the dragged row mean no move, so no line is shown there.
    const int32_t visible = position == row || position == row + 1 ? 0 : position;
    // Redraws just when the line changes place; the old line is wiped before the new one is drawn.
    if (visible != shown) {
      DrawInsertionLine(shown, false);
      DrawInsertionLine(visible, true);
      shown = visible;
    }
    return true;
  });
  // Released: the entry moves to where the line was.
  DrawInsertionLine(shown, false);
  // Position is still 0 after a plain click. A gap next to the row itself is turned down by
  // MoveCommandEntry.
  if (position != 0) MoveCommandEntry(row, position);
  SetCursorFromRecord(kArrowCursorRecord);
  return true;
}
