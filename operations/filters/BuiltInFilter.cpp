/*
 * Turns a filter's list entry into a posted command and runs that command channel by channel. A
 * descriptor either posts a small command that opens the dialog or posts the filter command its
 * maker returns. That command narrows the target for Lab images, grows the compute area by the
 * neighbourhood, and filters transparency before the colours, because the colour area is trimmed
 * to it. The name asked for last is kept in one global shared by the descriptors.
 */
#include "operations/filters/BuiltInFilter.h"

#include "framework/application/Application.h"
#include "framework/views/View.h"
#include "imagedata/commands/ChannelSnapshot.h"
#include "imagedata/commands/LayerCommandPosting.h"
#include "imagedata/document/ImageDocument.h"
#include "imagedata/document/LayeredImage.h"
#include "operations/filters/FilterDialogs.h"
#include "operations/filters/FilterSettings.h"
#include "toolbox/Progress.h"
#include "toolbox/ProgressPolling.h"
#include "toolbox/StringList.h"

namespace {

uint16_t gCurrentFilterItem = 0;

// With bit 0 clear the entry keeps its default handlings. Otherwise bit 1 selects defringing for
// the input, or bits 2 and 3 plus one give the input handling, and bits 4 and 5 plus one give the
// output. Word 0x15 has bits 0, 2 and 4 set, so input and output are both 2.
FilterCaseEntry EntryOfHandlingWord(uint32_t word) {
  FilterCaseEntry entry;
  entry.flags = 4;
  if ((word & 1) == 0) return entry;
  entry.input = (word & 2) != 0 ? uint8_t(kHandlingDefringe) : uint8_t(1 + ((word >> 2) & 3));
  entry.output = uint8_t(1 + ((word >> 4) & 3));
  return entry;
}

}  // namespace

FilterCaseTable FilterCasesFromWord(uint32_t caseWord) {
  FilterCaseTable table;
  const FilterCaseEntry plain = EntryOfHandlingWord(1);
  const FilterCaseEntry high = EntryOfHandlingWord(caseWord >> 16);
  const FilterCaseEntry low = EntryOfHandlingWord(caseWord & 0xFFFF);
  // The table index is the case number minus one, so index 2 is case 3.
  table[0] = table[1] = plain;
  table[2] = table[5] = table[6] = high;
  table[3] = table[4] = low;
  return table;
}

uint16_t CurrentFilterItem() { return gCurrentFilterItem; }

// ---- The descriptor ----

TBuiltInFilterParams::TBuiltInFilterParams(uint16_t category, uint16_t item, uint32_t caseWord, uint8_t labFlag,
                                           DialogRunner dialog, CommandMaker maker, int32_t kind, int16_t radius)
    : category_(category), item_(item), dialog_(dialog), maker_(maker), kind_(kind), radius_(radius) {
  SetFlag(labFlag);
  SetCases(FilterCasesFromWord(caseWord));
}

void TBuiltInFilterParams::GetCategory(CountedString& out) {
  out = category_ == 0 ? CountedString() : CountedString(IndexedString(kFilterNamesList, category_));
}

void TBuiltInFilterParams::GetName(CountedString& out) {
  gCurrentFilterItem = item_;
  out = item_ == 0 ? CountedString() : CountedString(IndexedString(kFilterNamesList, item_));
}

bool TBuiltInFilterParams::CanRun(TView* view) {
  auto* document = view != nullptr ? dynamic_cast<TImageDocument*>(view->GetDocument()) : nullptr;
  if (document == nullptr || document->Depth() != 8 || document->Mode() == kModeBitmap) return false;
  if (document->Mode() == kModeIndexed && ChannelInMask(0, ViewTargetMask(view, document))) return false;
  return SupportsDocument(view);
}

TBuiltInFilterCommand* TBuiltInFilterParams::NewCommand(TView* view) { return maker_(view, *this); }

void TBuiltInFilterParams::MakeCommand(TView* view, bool withDialog) {
  if (withDialog && dialog_ != nullptr) {
    auto* command = new TFilterDialogCommand(this, view);
    // Without an application nobody takes the command over, so it is freed here.
    if (gApplication == nullptr) {
      command->Free();
      return;
    }
    gApplication->PostCommand(command);
    return;
  }
  PostImageCommand(NewCommand(view));
}

void TBuiltInFilterParams::RunDialog(TView* view) {
  if (dialog_ != nullptr)
    dialog_(view, *this);
  else
    PostImageCommand(NewCommand(view));
}

// ---- The dialog command ----

TFilterDialogCommand::TFilterDialogCommand(TBuiltInFilterParams* descriptor, TView* view)
    : descriptor_(descriptor), view_(view) {
  InitUndoableCommand(descriptor->Command(), gApplication, false, false, nullptr);
}

void TFilterDialogCommand::DoIt() { descriptor_->RunDialog(view_); }

// ---- The command ----

void TBuiltInFilterCommand::Initialize(TView* view, TBuiltInFilterParams& descriptor) {
  labFlag_ = descriptor.Flag();
  InitFilter(view, &descriptor);
}

void TBuiltInFilterCommand::PrepareTarget() {
  // The base must run first: it settles the target mask and picks the case from it, so the case is
  // chosen before the mask is narrowed below. A target of channel 1 or 2 without channel 0 is left
  // alone, since narrowing would empty it.
  TFilterCommand::PrepareTarget();
  // Filters that would shift the colours of a Lab image work on its
  // lightness alone.
  if (Document()->Mode() == kModeLab && labFlag_ == 0 && ChannelInMask(0, TargetMask()))
    SetTargetMask(TargetMask() & ~(ChannelMask(1) | ChannelMask(2)));
}

// The top and left of a square neighbourhood are negative, so adding them grows the area: with
// radius 3, rows 10 to 20 become 7 to 23. The intersection then keeps it within the document.
void TBuiltInFilterCommand::AdjustComputeArea(LongRect& area) {
  area = LongRect{area.top + neighbourhood_.top, area.left + neighbourhood_.left, area.bottom + neighbourhood_.bottom,
                  area.right + neighbourhood_.right}
             .Intersect(Document()->BoundsRef());
}

void TBuiltInFilterCommand::ComputeRect(const LongRect& area) {
  ChannelPlanes& input = InputPlanes();
  const ChannelPlanes& result = ResultPlanes();
  const PlaneRef mask = Masked() ? SelectionPlane() : PlaneRef();
  const int16_t limit = LayerChannelLimit();
  int32_t count = 0;
  for (int16_t c = 0; c < kChannelSlotCount; ++c) count += result[c] ? 1 : 0;
  int32_t step = 0;
  auto filter = [&](int16_t c, const LongRect& rect) {
    PollEventsAndCheckCancel(true);
    TProgressRange share(step++, count);
    FilterOneChannel(input[c] ? input[c] : PlaneRef(), result[c], rect, mask, c);
  };
  // Channels past the layer's own are filtered over the full area, since the trimming by
  // transparency below does not concern them.
  for (int16_t c = limit; c < kTransparencySlot; ++c)
    if (result[c]) filter(c, area);
  // This must come before the colours: a blurred transparency may reach further than the
  // unfiltered one, and the trim below has to see the new extent.
  if (result[kTransparencySlot]) filter(kTransparencySlot, area);
  // On a layer with transparency the colours need filtering only where the
  // layer (as filtered) has pixels.
  LongRect colours = area;
  const PlaneRef& transparency =
      result[kTransparencySlot] ? result[kTransparencySlot] : WorkingImage()->GetChannelRef(kTransparencySlot);
  if (transparency && !OnFloat()) {
    TProgressRange trim(0.05);
    colours = colours.Intersect(transparency->Bounds());
    transparency->TrimToContent(colours, 0);
  }
  // A layer area without any pixels skips its colour channels altogether.
  if (!colours.IsEmpty())
    for (int16_t c = 0; c < limit && c < kTransparencySlot; ++c)
      if (result[c]) filter(c, colours);
  // Both steps get the full area, not the trimmed colour rectangle, because the other channels
  // were filtered over all of it.
  FinishChannels(area);
  ApplyResult(area);
}

void InstallBuiltInFilters() {
  FilterSettingsUnit();
  InstallFilterDialogs();
}
