/*
 * Shows the histogram of a document in a modal window, with statistics and a readout that follows
 * the mouse or a selected range. RunHistogramDialog computes the counts, creates the window and
 * hands both to Setup, which fills the channel pop-up so that item k stands for slot k - 1. Pop-up
 * choices and digit keys lead to ShowSlot, idle time to ShowLevel, and range events from the graph
 * to ShowRange. These share the current slot and the pixel total left by ShowStatistics. A
 * preferences unit at the end offers the menu command.
 */
#include "operations/adjustments/HistogramDialog.h"

#include <algorithm>

#include "framework/commands/EventRecord.h"
#include "framework/commands/MenuServices.h"
#include "framework/controls/BandRamp.h"
#include "framework/controls/NumberText.h"
#include "framework/controls/Popup.h"
#include "framework/controls/StaticText.h"
#include "framework/views/ClassRegistry.h"
#include "framework/views/ViewBuilder.h"
#include "imagedata/commands/ChannelSnapshot.h"
#include "imagedata/document/ImageDocument.h"
#include "operations/adjustments/HistogramView.h"
#include "appframe/CommandEntry.h"
#include "appframe/MenuEditing.h"
#include "toolbox/EventPolling.h"
#include "toolbox/Failure.h"
#include "toolbox/StringList.h"
#include "imageviews/RasterView.h"
#include "imageviews/ViewMenuState.h"

namespace {

constexpr uint16_t kApplicationStrings = 1002;
constexpr uint16_t kRangeMark = 3;

// Gives null both when the item is absent and when it has another type, so callers have to test
// the result.
template <class T>
T* Item(TView& dialog, const char (&key)[5]) {
  return dynamic_cast<T*>(dialog.FindSubView(FourCC(key)));
}

CountedString Number(int64_t value, int16_t decimals) {
  CountedString text;
  // The formatter takes 32 bits, while pixel sums are 64-bit, so larger values are shown as the
  // limit instead of wrapping around.
  NumberToString(text, int32_t(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX)), decimals, false, false);
  return text;
}

}  // namespace

// ---- Items ----

void THistogramDialog::FindItems() {
  graph_ = Item<THistogramView>(*this, "hist");
  ramp_ = Item<TBandRamp>(*this, "ramp");
  band_ = Item<TPopup>(*this, "band");
  channel_ = Item<TStaticText>(*this, "chan");
  mean_ = Item<TStaticText>(*this, "mean");
  deviation_ = Item<TStaticText>(*this, "stdv");
  median_ = Item<TStaticText>(*this, "medi");
  pixels_ = Item<TStaticText>(*this, "pixl");
  level_ = Item<TStaticText>(*this, "levl");
  count_ = Item<TStaticText>(*this, "coun");
  percentile_ = Item<TStaticText>(*this, "perc");
  // The graph alone is required; every other item is tested for null before it is used.
  if (graph_ == nullptr) RaiseFailure(kDialogItemMissingError, 0);
}

void THistogramDialog::SetItemText(TStaticText* item, const CountedString& text) {
  if (item != nullptr) item->SetText(text, true);
}

const int32_t* THistogramDialog::Counts() const {
  return counts_ != nullptr ? HistogramSlot(*counts_, slot_) : nullptr;
}

void THistogramDialog::Setup(TView* view, const HistogramCounts* counts, ChannelMaskBits mask, bool luminosity) {
  FindItems();
  view_ = view;
  document_ = view != nullptr ? dynamic_cast<TImageDocument*>(view->GetDocument()) : nullptr;
  // Only the pointer is kept, so the counts have to outlive the dialog's use of them.
  counts_ = counts;
  slot_ = 0;
  const ImageMode mode = document_ != nullptr ? document_->Mode() : ImageMode(kModeRGB);
  if (ramp_ != nullptr) ramp_->SetBandAndMode(int16_t(mode), -1, false);
  // These two flags must describe the same slot layout that ComputeHistogram produced, because
  // ChannelOfSlot works backwards from them.
  indexed_ = luminosity && ChannelInMask(0, mask) && mode == kModeIndexed;
  firstIsLuminosity_ = luminosity || indexed_;
  menuMask_ = mask;
  // Counts the histograms on offer. An RGB composite has 3 channels and luminosity, 4 in all; an
  // indexed image has 1 channel, 2 more for the colour table and luminosity, also 4. A single
  // extra channel gives 1 and needs no pop-up.
  const int16_t shown = int16_t(CountBits(mask) + (indexed_ ? 2 : 0) + (firstIsLuminosity_ ? 1 : 0));
  auto* menu = band_ != nullptr ? static_cast<MenuRecord*>(band_->GetMenu()) : nullptr;
  if (shown > 1 || indexed_) {
    if (channel_ != nullptr) channel_->SetShown(false, false);
    if (menu != nullptr) {
      DeleteMenuItemsFrom(menu, 1);
      // Luminosity occupies slot 0, so its entry, under the composite's name, has to go in before
      // the channels.
      if (firstIsLuminosity_ && document_ != nullptr) {
        CountedString name;
        document_->GetChannelName(document_->CompositeChannel(), name);
        MenuAppendItem(menu, name);
      }
      AppendChannelMenuItems(menu, document_, mask, indexed_);
      band_->SetMaximum(MenuItemCount(menu), false);
      band_->SetMenu(menu, 1);
      band_->SetCurrentItem(1, true);
    }
  } else {
    if (band_ != nullptr) band_->SetShown(false, false);
    if (TView* cluster = FindSubView(FourCC("pclu"))) cluster->SetShown(false, false);
    if (channel_ != nullptr && document_ != nullptr) {
      CountedString text;
      // The item's existing text is kept as a prefix and the channel name is added after it.
      channel_->GetText(text);
      CountedString name;
      document_->GetChannelName(FirstChannelInMask(mask), name);
      channel_->SetText(CountedString(text.ToString() + name.ToString()), false);
    }
  }
  ShowStatistics();
}

// Reverses the slot layout, with -1 for luminosity. For an indexed image slot 2 becomes 1, the
// green of the colour table, while slot 4 becomes 3, then 1, and so names the second channel of
// the mask.
int16_t THistogramDialog::ChannelOfSlot(int16_t slot) const {
  if (firstIsLuminosity_) {
    if (slot == 0) return -1;
    --slot;
  }
  if (indexed_) {
    // Red, green and blue of the colour table stand for channel 0.
    if (slot < 3) return slot;
    slot = int16_t(slot - 2);
  }
  return NthChannelInMask(int16_t(slot + 1), menuMask_);
}

void THistogramDialog::ShowSlot(int16_t slot) {
  slot_ = slot;
  ShowStatistics();
  // Idle levels run from -1 to 255, so -2 matches none of them and forces a fresh readout.
  cursorLevel_ = -2;  // the readout follows at the next look
  ShowLevel(-1);
}

void THistogramDialog::ShowStatistics() {
  const int32_t* counts = Counts();
  if (graph_ != nullptr) graph_->SetCounts(counts, true);
  if (ramp_ != nullptr && document_ != nullptr) {
    const int16_t channel = ChannelOfSlot(slot_);
    ramp_->SetBandAndMode(int16_t(document_->Mode()), channel, true);
  }
  if (counts == nullptr) return;
  const HistogramStatistics s = ComputeHistogramStatistics(counts);
  // ShowLevel and ShowRange divide by this total, so it has to be renewed whenever the slot
  // changes.
  total_ = s.pixels;
  // A statistic of -1 has no meaning for these counts and leaves its field empty.
  SetItemText(mean_, s.mean100 >= 0 ? Number(s.mean100, 2) : CountedString());
  SetItemText(deviation_, s.deviation100 >= 0 ? Number(s.deviation100, 2) : CountedString());
  SetItemText(median_, s.median >= 0 ? Number(s.median, 0) : CountedString());
  SetItemText(pixels_, Number(s.pixels, 0));
}

void THistogramDialog::ShowLevel(int16_t level) {
  const int32_t* counts = Counts();
  if (level < 0 || counts == nullptr) {
    SetItemText(level_, CountedString());
    SetItemText(count_, CountedString());
    SetItemText(percentile_, CountedString());
    return;
  }
  SetItemText(level_, Number(level, 0));
  SetItemText(count_, Number(counts[level], 0));
  // The percentile covers all levels from 0 up to this one: 250 of 1000 pixels at or below the
  // level give 2500, two decimals included. ShowRange measures its own range only.
  const int32_t percent = HistogramPercentile(HistogramRangeCount(counts, 0, level), total_);
  SetItemText(percentile_, percent >= 0 ? Number(percent, 2) : CountedString());
}

void THistogramDialog::ShowRange(int16_t first, int16_t last) {
  const int32_t* counts = Counts();
  if (counts == nullptr || first < 0) return;
  const CountedString mark(IndexedString(kApplicationStrings, kRangeMark));
  SetItemText(level_, CountedString(Number(first, 0).ToString() + mark.ToString() + Number(last, 0).ToString()));
  const int64_t sum = HistogramRangeCount(counts, first, last);
  SetItemText(count_, Number(sum, 0));
  const int32_t percent = HistogramPercentile(sum, total_);
  SetItemText(percentile_, percent >= 0 ? Number(percent, 2) : CountedString());
}

bool THistogramDialog::DoIdle(int phase) {
  if (graph_ != nullptr && graph_->FocusDrawing()) {
    ShortPoint mouse;
    GetMouseInPort(mouse);
    const ShortRect box = graph_->GetExtentInWindow();
    // Each pixel across the graph is one level: with the left edge at 20, a mouse at 60 reads
    // level 40. Positions beyond 255 stay at 255, and -1 outside the box empties the readout.
    const int16_t level = mouse.v >= box.top && mouse.v < box.bottom && mouse.h >= box.left && mouse.h < box.right
                              ? int16_t(std::min(mouse.h - box.left, 255))
                              : int16_t(-1);
    // While a range is selected the readout belongs to ShowRange, and idling must not overwrite
    // it.
    if (level != cursorLevel_ && graph_->FirstSelected() < 0) {
      cursorLevel_ = level;
      ShowLevel(level);
    }
  }
  return TTGDialog::DoIdle(phase);
}

int32_t THistogramDialog::DoEvent(EventCode code, THandlerNode* source, void* data) {
  if (code == kPopupChoiceEvent && band_ != nullptr && source == band_) {
    ShowSlot(int16_t(band_->GetCurrentItem() - 1));
  } else if (code == kHistogramRangeEvent && graph_ != nullptr && source == graph_) {
    ShowRange(graph_->FirstSelected(), graph_->LastSelected());
  } else if (code == kHistogramReleasedEvent) {
    // Forgets the last level so that the next idle call writes the readout again, even if the
    // mouse has not moved.
    cursorLevel_ = -2;
  } else if ((code == kControlKeyEventCode || code == kKeyDownEventCode) && data != nullptr && band_ != nullptr &&
             band_->IsShown()) {
    // A digit chooses a channel of the pop-up.
    const char key = char(static_cast<const EventRecord*>(data)->CharacterCode());
    if (key >= '0' && key <= '9') {
      // With luminosity in front, 0 chooses item 1 and 1 chooses item 2, the first channel.
      // Without it, 1 chooses item 1, and 0 falls outside the range and goes on to the base class.
      const int16_t item = int16_t(key - '0' + (firstIsLuminosity_ ? 1 : 0));
      if (item >= 1 && item <= band_->CountItems()) {
        band_->SetCurrentItem(item, true);
        ShowSlot(int16_t(item - 1));
        return 1;
      }
    }
  }
  return TTGDialog::DoEvent(code, source, data);
}

// ---- Running ----

TDialogPosition& HistogramDialogPosition() {
  static TDialogPosition position(FourCC("hisL"));
  return position;
}

void RunHistogramDialog(TView* view) {
  auto* document = view != nullptr ? dynamic_cast<TImageDocument*>(view->GetDocument()) : nullptr;
  if (document == nullptr) return;
  ChannelMaskBits mask = ViewTargetMask(view, document);
  // With Alt held at the command, the mask is rebuilt from the target channels that have a plane.
  if (AltDownAtCommand()) {
    ChannelPlanes planes;
    document->GetTargetChannelRefs(planes);
    mask = 0;
    for (int16_t c = 0; c < kChannelSlotCount; ++c)
      if (planes[c]) mask |= ChannelMask(c);
  }
  HistogramCounts counts = NewHistogramCounts();
  // Luminosity is preferred and no sum is requested, so slot 0 is either luminosity or the first
  // channel. Setup counts on this, as it has no entry for a sum.
  const bool luminosity = ComputeHistogram(view, counts, mask, true, false, true);
  TViewBuilder* builder = GetViewBuilder();
  TWindow* window = builder != nullptr ? builder->CreateWindowFromTemplate(kHistogramDialogTemplate, nullptr) : nullptr;
  if (window == nullptr) RaiseFailure(kMemFullErr, 0);
  // Closes the window if a later step raises a failure. It is unregistered before the normal close
  // at the end, so that the window is not closed twice.
  FailureCleanup closeIt([&] { window->CloseWindow(); });
  auto* dialog = dynamic_cast<THistogramDialog*>(window);
  if (dialog == nullptr) RaiseFailure(kDialogItemMissingError, 0);
  window->OpenSubviews();
  dialog->Setup(view, &counts, mask, luminosity);
  HistogramDialogPosition().PoseModalExpectOK(dialog);
  closeIt.Unregister();
  window->CloseWindow();
}

// ---- The unit ----

THistogramPrefsUnit::THistogramPrefsUnit() : TLinkedPrefsUnit(FourCC("    "), 1, "histogram") {}

void THistogramPrefsUnit::SetupMenus(PrefsViewContext& context) {
  const ViewMenuState* state = AsViewMenuState(context);
  // The command is enabled only for an image document with a view depth of 8.
  if (state == nullptr || state->imageDocument == nullptr || state->depth != 8) return;
  GetMenuServices().SetCommandEnabled(kHistogramCommand, true);
}

bool THistogramPrefsUnit::DoMenuCommand(int32_t command, PrefsViewContext& context) {
  if (command != kHistogramCommand) return false;
  const ViewMenuState* state = AsViewMenuState(context);
  // Answers true even when no histogram can be shown, since the command is this unit's own; only
  // other commands get false.
  if (state == nullptr || state->rasterView == nullptr || state->depth != 8) return true;
  RunHistogramDialog(state->rasterView);
  return true;
}

THistogramPrefsUnit& HistogramPrefsUnit() {
  static THistogramPrefsUnit unit;
  return unit;
}

void InstallHistogramDialog() {
  RegisterHistogramView();
  RegisterObjectClass<THistogramDialog>("THistogramDialog");
  // The position and the unit are function-local statics built at their first call, so calling
  // them here creates both during installation.
  HistogramDialogPosition();
  HistogramPrefsUnit();
}
