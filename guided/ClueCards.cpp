/*
 * Shows numbered tip windows one at a time and remembers which of them the user has turned off.
 * ShowClueCard builds a window, places and fills it from a string list, runs it modally, then
 * stores the check box's answer in the one shared holder. While that run lasts, the window itself
 * and TClueCardBehavior watch for presses that should dismiss it. They only end the run; freeing
 * the window stays with ShowClueCard.
 */
#include "guided/ClueCards.h"

#include <cstdio>

#include "framework/application/Application.h"
#include "framework/application/ResourceGetters.h"
#include "framework/commands/EventRecord.h"
#include "framework/controls/Button.h"
#include "framework/controls/StaticText.h"
#include "framework/streams/StreamReader.h"
#include "framework/streams/StreamWriter.h"
#include "framework/views/ViewBuilder.h"
#include "guided/TemplateBuilding.h"
#include "appframe/EditorApplication.h"
#include "toolbox/ErrorCodes.h"
#include "toolbox/Failure.h"
#include "imageviews/RasterView.h"

namespace {

constexpr FourCharCode kTextID = FourCC("text");
constexpr FourCharCode kTurnOffID = FourCC("btn0");

}  // namespace

TClueCardHolder::TClueCardHolder() : TPrefsUnit(FourCC("vxcc"), 1) { table_.fill(1); }

void TClueCardHolder::ReadBlock(TStreamReader* reader) {
  // A null reader turns every card on, and any nonzero byte is stored as 1, so the table holds
  // only 0 or 1.
  for (auto& entry : table_) entry = reader != nullptr ? (reader->ReadByte() != 0 ? 1 : 0) : 1;
}

void TClueCardHolder::WriteBlock(TStreamWriter& writer) {
  for (uint8_t entry : table_) writer.WriteByte(entry);
}

void TClueCardHolder::CloseWindow() {
  // window_ stays set here, because ShowClueCard still has to read the check box before it clears
  // the pointer and frees the window.
  if (window_ != nullptr) window_->DismissModal();
}

TClueCardHolder& GetClueCardHolder() {
  static TClueCardHolder holder;
  return holder;
}

bool ParseClueCardPlacement(const std::string& line, int& horizontal, int& vertical) {
  if (line.empty() || line[0] != 'p') return false;
  char word[32] = {};
  int h = 0, v = 0;
  // All three parts must parse before the outputs are touched: "p 120 80" gives 120 and 80, while
  // "p 120" converts two items and fails.
  if (std::sscanf(line.c_str(), "%31s %d %d", word, &h, &v) != 3) return false;
  horizontal = h;
  vertical = v;
  return true;
}

bool TVXClueCardWindow::HandleMouseDown(LongPoint point, void* event, int32_t extra) {
  // The press is converted to the box's own coordinates before the test. Without a box, every
  // press dismisses the card.
  if (TView* box = FindSubView(kTurnOffID); box != nullptr && box->IsPointInside(box->SuperToLocalPoint(point)))
    return TWindow::HandleMouseDown(point, event, extra);
  DismissModal();
  return true;
}

void ShowClueCard(int16_t card) {
  TClueCardHolder& holder = GetClueCardHolder();
  // IsOn also rejects numbers outside 1 to 34, so the list indices computed below stay within 1 to
  // 68.
  if (holder.showing_ || !holder.IsOn(card)) return;
  TWindow* window = BuildGuidedWindow<TWindow>(kClueCardView);
  holder.window_ = window;
  std::string placement, tip;
  // Each card has two strings, placement first and tip second: card 12 reads items 23 and 24.
  LoadListString(placement, kClueCardTextList, uint16_t(2 * card - 1));
  LoadListString(tip, kClueCardTextList, uint16_t(2 * card));
  int h = 0, v = 0;
  if (ParseClueCardPlacement(placement, h, v)) {
    const LongPoint size = window->GetSize();
    // The rectangle runs top, left, bottom, right, so the vertical value comes first. "p 120 80"
    // with a window 200 wide and 100 high gives {80, 120, 180, 320}.
    window->SetFrame({v, h, v + size.v, h + size.h}, false);
    window->CancelCentring();
  }
  if (auto* text = dynamic_cast<TStaticText*>(window->FindSubView(kTextID))) text->SetText(CountedString(tip), false);
  holder.showing_ = true;
  // Counted as the application's own mouse handling while it runs: the
  // application is not modal then, so a click on a palette or a document
  // reaches that window after it closed the card.
  auto* application = dynamic_cast<TEditorApplication*>(gApplication);
  if (application != nullptr) application->RaiseModalOverride();
  FailureFrame frame;
  // A failure in the run comes back as false, so the override is lowered and the window freed
  // either way.
  const bool ran = frame.Try([&] {
    window->SetShown(true, true);
    window->RunModalDialog();
  });
  if (application != nullptr) application->LowerModalOverride();
  holder.showing_ = false;
  if (ran) {
    if (auto* box = dynamic_cast<TCheckBox*>(window->FindSubView(kTurnOffID)); box != nullptr && box->IsChecked())
      holder.SetOn(card, false);
  }
  // Cleared before the window is freed, so OpenCard cannot hand out a dead pointer.
  holder.window_ = nullptr;
  window->SetFreeOnClose(true);
  window->CloseAndFree();
  // The photo's window is the active one again.
  if (TRasterView* view = ActiveImageView())
    if (TWindow* photo = view->GetWindow()) photo->Select();
  frame.Pop();
}

bool CloseOtherClueCard(TView* view) {
  TClueCardHolder& holder = GetClueCardHolder();
  if (holder.OpenCard() == nullptr || holder.OpenCard() == view) return false;
  holder.CloseWindow();
  return true;
}

namespace {

// A press outside the open card closes it.
void CloseCardOnPressOutside(const EventRecord* record) {
  TClueCardHolder& holder = GetClueCardHolder();
  if (record == nullptr || holder.OpenCard() == nullptr) return;
  const LongRect frame = holder.OpenCard()->GetFrame();
  // The right and bottom edges count as outside: with left 100 and right 300, x = 299 is inside
  // and x = 300 closes the card.
  const bool inside = record->where.y >= frame.top && record->where.y < frame.bottom &&
                      record->where.x >= frame.left && record->where.x < frame.right;
  if (!inside) holder.CloseWindow();
}

}  // namespace

int32_t TClueCardBehavior::HandleEvent(EventCode code, THandlerNode* source, void* data) {
  if (code == kZoomCaptionEvent) {
    ShowClueCard(kZoomCaptionClueCard);
    return 1;
  }
  if (code == kMouseDownEvent) CloseCardOnPressOutside(static_cast<const EventRecord*>(data));
  return TAttachedHandler::HandleEvent(code, source, data);
}

bool TClueCardBehavior::FilterEvent(void* eventRecord) {
  const auto* record = static_cast<const EventRecord*>(eventRecord);
  // The filter is handed events of other kinds too, so it checks the kind itself; the press is
  // still passed on afterwards.
  if (record != nullptr && record->kind == kMouseDownEvent) CloseCardOnPressOutside(record);
  return TAttachedHandler::FilterEvent(eventRecord);
}
