/*
 * Runs a filter module over a document's target planes as an undoable command, and puts such
 * modules into the filter list. A list entry wraps one module; performing the entry posts a
 * command whose ComputeRect hands over to Run. Run fills one flat record, calls the module by
 * selector (1 dialog, 2 prepare, 3 start, 4 once per piece, 5 finish) and reads from the record
 * what the module wants next. Record and exchange buffers are members because AdvanceStep is
 * reached both from Run's loop and from inside a module call. The mode choice near the end serves
 * both the enabling of an entry and the run itself, so the two agree.
 */
#include "plugins/filters/PlugInFilter.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "color/ColorValue.h"
#include "color/PaintColors.h"
#include "framework/application/Application.h"
#include "framework/commands/ApplicationHandler.h"
#include "framework/commands/CommandHandler.h"
#include "framework/views/View.h"
#include "framework/views/Window.h"
#include "platform/user/WindowPaint.h"
#include "imagedata/MemoryBudget.h"
#include "imagedata/Reserve.h"
#include "imagedata/VMBlock.h"
#include "imagedata/commands/ChannelSnapshot.h"
#include "imagedata/commands/LayerCommandPosting.h"
#include "imagedata/document/ImageDocument.h"
#include "imagedata/document/LayeredImage.h"
#include "imagedata/document/Sheet.h"
#include "imagedata/ImageMode.h"
#include "plugins/calls/PlugInCallContext.h"
#include "plugins/calls/PlugInRun.h"
#include "plugins/discovery/PlugInList.h"
#include "plugins/exchange/FilterBuffer.h"
#include "plugins/filters/FilterRecordLayout.h"
#include "plugins/host/HostRecord.h"
#include "plugins/host/PlugInSuitesUnit.h"
#include "plugins/host/SettingsPreviewSource.h"
#include "plugins/modules/PlugInKinds.h"
#include "plugins/resources/PseudoResourceList.h"
#include "toolbox/CursorState.h"
#include "toolbox/Failure.h"
#include "toolbox/Progress.h"
#include "toolbox/ProgressPolling.h"

namespace {

// Run raises this when no image mode fits. A module's result with the same number is made specific
// to the run's mode by TFilterModule::MapResult.
constexpr int16_t kUnsupportedMode = -30101;
// The status text while the result is masked by the selection.
constexpr uint16_t kStatusList = 1002, kMaskingStatus = 152;

using FilterRecord = RecordView<std::size(kFilterRecordFields)>;

// A data-exchange buffer whose storage is a block of the VM, charged to
// its budget like the module's other memory.
class FilterVMBuffer final : public FilterBuffer {
 public:
  using FilterBuffer::FilterBuffer;
  // The storage must go here: by the time the base class's destructor runs, block_ is destroyed
  // and a virtual call no longer reaches this class.
  ~FilterVMBuffer() override { ReleaseStorage(); }

 protected:
  // Gives up the earlier block before asking for the new one, so the two are not held at once; the
  // old contents are lost.
  uint8_t* AllocateStorage(int64_t bytes) override {
    ReleaseStorage();
    // The block size is a 32-bit number, so a larger request fails as out of memory instead of
    // being cut: 2147483648 would turn negative.
    if (bytes < 0 || bytes > INT32_MAX) RaiseFailure(kMemFullErr);
    block_ = NewVMBlock(int32_t(bytes));
    // Stays locked for as long as it is the storage, because the address returned here is handed
    // on as a plain pointer.
    block_->Lock();
    return static_cast<uint8_t*>(block_->Address());
  }
  void ReleaseStorage() override {
    // Makes a repeated release harmless, such as the destructor's after an explicit one.
    if (!block_) return;
    block_->Unlock();
    block_ = TRef<TVMBlock>();
  }

 private:
  TRef<TVMBlock> block_;
};

// Saturates instead of wrapping: 40000 becomes 32767, where a plain cast would give -25536.
int16_t Clamp16(int32_t value) { return int16_t(std::clamp<int32_t>(value, -32768, 32767)); }

// Relies on the four fields being numbered consecutively in the order top, left, bottom, right.
LongRect RectAt(const FilterRecord& record, uint8_t top) {
  return LongRect{int32_t(record.Get(top)), int32_t(record.Get(top + 1u)), int32_t(record.Get(top + 2u)),
                  int32_t(record.Get(top + 3u))};
}

// Writes five 16-bit numbers back to back, so the field must have room for 10 bytes.
void WriteCounts(const FilterRecord& record, uint8_t field, const PlaneCounts& counts) {
  uint8_t* at = record.Bytes(field);
  const int16_t values[5] = {counts.layerPlanes, counts.transparency, counts.layerMasks, counts.invertedLayerMasks,
                             counts.others};
  for (int i = 0; i < 5; ++i) record_io::Store(at + 2 * i, uint64_t(uint16_t(values[i])), 2);
}

// Tile height and width of the set's first plane and its bounds' top-left
// relative to the target's.
void WriteTiles(const FilterRecord& record, uint8_t field, const PlaneRef& first, const LongRect& target) {
  // Without a plane the field keeps the zeros that Run cleared the record with.
  if (!first) return;
  uint8_t* at = record.Bytes(field);
  const LongRect bounds = first->Bounds();
  record_io::Store(at, uint64_t(uint16_t(first->TileHeight())), 2);
  record_io::Store(at + 2, uint64_t(uint16_t(first->TileWidth())), 2);
  // May be negative when the plane reaches beyond the target: bounds.top -20 with target.top 100
  // gives -120, stored as its 16-bit pattern.
  record_io::Store(at + 4, uint64_t(uint16_t(Clamp16(bounds.top - target.top))), 2);
  record_io::Store(at + 6, uint64_t(uint16_t(Clamp16(bounds.left - target.left))), 2);
}

// The paint colours as three 16-bit components: the grey level for a grey
// or multichannel record and for a first output channel that is no colour
// channel of the mode, else the RGB levels.
void WritePaintColours(const FilterRecord& record, bool grey) {
  auto write = [&](uint8_t field, const TColorValue& colour) {
    uint8_t levels[3];
    if (grey) {
      levels[0] = levels[1] = levels[2] = colour.GetGrayLevel();
    } else {
      const Levels8 rgb = colour.GetRGB8();
      levels[0] = rgb.r, levels[1] = rgb.g, levels[2] = rgb.b;
    }
    // Times 257 stretches 0..255 exactly over 0..65535: 128 becomes 32896 and 255 becomes 65535.
    for (int i = 0; i < 3; ++i) record_io::Store(record.Bytes(field) + 2 * i, uint64_t(levels[i]) * 257, 2);
  };
  write(kFrBackground, GetPaintColor(false));
  write(kFrForeground, GetPaintColor(true));
}

// The background and foreground fill values of the first four output
// planes: the targeted layer channels, then the layer's transparency (255
// both) and layer mask (0 and 255, the other way round when inverted),
// then the other targeted channels. A grey record's first entry is the
// grey levels of the paint colours.
void WriteFillValues(const FilterRecord& record, const TImageDocument& document, ChannelMaskBits target, bool grey) {
  uint8_t* background = record.Bytes(kFrBackFill);
  uint8_t* foreground = record.Bytes(kFrForeFill);
  int used = 0;
  auto add = [&](uint8_t back, uint8_t fore) {
    // Both arrays hold four bytes, so further planes are dropped; places not reached keep the
    // record's zeros.
    if (used >= 4) return;
    background[used] = back;
    foreground[used] = fore;
    ++used;
  };
  const int16_t layerChannels = document.LayerChannelCount();
  for (int16_t c = 0; c < layerChannels && c < kTransparencySlot; ++c)
    if (ChannelInMask(c, target))
      add(document.ColorToChannelValue(false, target, c, true), document.ColorToChannelValue(true, target, c, true));
  const TLayeredImage* image = document.GetLayeredImage();
  const TSheet* layer = image != nullptr && !image->HasNoLayers() ? image->GetCurrentSheet().Get() : nullptr;
  // Transparency gets a place only behind at least one layer channel and while one is left.
  if (used >= 1 && used < 4 && layer != nullptr && layer->HasTransparency()) {
    // Must be worked out before transparency is added. With two colour entries, transparency is
    // third and the mask fourth; with three, transparency takes the last place and the mask gets
    // none.
    const bool maskFits = used <= 2;
    add(255, 255);
    if (maskFits && layer->HasLayerMask()) {
      if (layer->maskInverted != 0)
        add(255, 0);
      else
        add(0, 255);
    }
  }
  for (int16_t c = layerChannels; c < kTransparencySlot; ++c)
    if (ChannelInMask(c, target))
      add(document.ColorToChannelValue(false, target, c, true), document.ColorToChannelValue(true, target, c, true));
  // Overwrites the first entry whichever plane it came from, even when no plane was added.
  if (grey) {
    background[0] = GetPaintColor(false).GetGrayLevel();
    foreground[0] = GetPaintColor(true).GetGrayLevel();
  }
}

// The filter command of a filter module: the whole target is filtered in
// one run of the module.
class TPlugInFilterCommand final : public TFilterCommand {
 public:
  // The entry is kept as a plain pointer and not owned, so it must outlive each run of the
  // command.
  TPlugInFilterCommand(TPlugInFilterParams* entry, bool showDialog) : entry_(entry), showDialog_(showDialog) {}

  // Replaces the proposed area by the whole work rectangle, since ComputeRect filters all of that
  // whatever area it is given.
  void AdjustComputeArea(LongRect& area) override { area = WorkRect(); }

  // A run that fails, is cancelled or whose module crashes leaves the change
  // before it undoable: the command goes to its performer as one that
  // neither changes nor undoes (so that the performer commits nothing
  // first), and commits the change before it itself once its run is done.
  void KeepLastCommandUntilDone() {
    // Both flags have to be read before they are switched off; DoIt puts them back from these
    // members.
    undoable_ = CanUndo();
    changes_ = CausesChange();
    SetCanUndo(false);
    SetCausesChange(false);
    keepsLast_ = true;
  }
  void DoIt() override {
    // A failure leaves from here, so the lines below are skipped: the flags stay off and the
    // earlier change is not committed.
    TFilterCommand::DoIt();
    if (!keepsLast_) return;
    keepsLast_ = false;
    if (undoable_ || changes_) {
      // When this command is already the performer's last one, committing would hit the command
      // itself instead of the change before it.
      if (TCommandHandler* performer = GetPerformer(); performer != nullptr && performer->GetLastCommand() != this)
        performer->CommitLastCommand();
      ++gMenuSetupPending;
    }
    // Run may have found that the module cannot be undone. Restoring the saved flag alone would
    // switch undo on again, hence the test of cannotUndo_.
    SetCanUndo(undoable_ && !cannotUndo_);
    // The present flag is asked as well, so that a change noted during the run is not lost when
    // the saved value returns.
    SetCausesChange(changes_ || CausesChange());
  }
  void ComputeRect(const LongRect& area) override;
  // A module may change the document's pseudo-resources, file information
  // and nudge distances through the host's suites: the first do keeps them
  // as they were, and undo and redo exchange them with the document.
  void DoImage() override {
    // Say the document's state is A and the module leaves B. The first do keeps A; undo gives the
    // document A and keeps B; redo gives back B and keeps A.
    if (!stateSaved_)
      SaveDocumentState();
    else
      SwapDocumentState();
    // Remembered because the flag is cleared before the redraw below needs it.
    const bool dialog = showDialog_;
    TFilterCommand::DoImage();
    // Only the first run may show the dialog; redo replays the result.
    showDialog_ = false;
    // A dialog the module showed had the windows for a while: the document's
    // windows are drawn again whole, so that none keeps showing a part of the
    // picture from before the run.
    if (dialog) RedrawDocumentWindows();
  }
  void UndoImage() override {
    SwapDocumentState();
    TFilterCommand::UndoImage();
  }

 private:
  void Run(const LongRect& work);
  static int16_t Advance(void* self);
  int16_t AdvanceStep();

  void SaveDocumentState();
  void SwapDocumentState();
  void RedrawDocumentWindows();

  // Not owned.
  TPlugInFilterParams* entry_;
  bool showDialog_;
  // Tells the first do from a redo, and stops an exchange before anything has been kept.
  bool stateSaved_ = false;
  bool keepsLast_ = false, undoable_ = false, changes_ = false, cannotUndo_ = false;
  // From here to keptNudge_ is the state that the document does not have at the moment: the one
  // before the filter after a do, the one after it following an undo. Null means the document had
  // none.
  std::unique_ptr<PseudoResourceList> keptResources_;
  std::unique_ptr<TFileInfo> keptInfo_;
  CountedString keptTitle_;
  LongPoint keptNudge_;
  // The run in progress.
  std::vector<uint8_t> record_;
  // Built by Run from the ordered plane sets. mask_ stays null when the run has no mask, so each
  // use of it is tested.
  std::unique_ptr<FilterVMBuffer> input_, absolute_, output_, mask_;
  // True from just before the start call until the piece loop ends; outside that span AdvanceStep
  // refuses, as the buffers may not exist.
  bool active_ = false;
};

void TPlugInFilterCommand::SaveDocumentState() {
  TImageDocument& document = *Document();
  // A separate list is built because the module may change the document's own list during the run.
  if (const PseudoResourceList* list = DocumentPseudoResources(document, false))
    keptResources_ = BuildPseudoResourceList(*list);
  if (const TFileInfo* info = document.FileInfo()) keptInfo_ = std::make_unique<TFileInfo>(*info);
  // The name is kept only for a document without an own format; SwapDocumentState makes the same
  // test before it touches the name.
  keptTitle_ = document.OwnFormat() != nullptr ? CountedString() : document.FullName();
  keptNudge_ = document.NudgeStep();
  // Set last, so that a failure above leaves the state counted as not saved.
  stateSaved_ = true;
}

void TPlugInFilterCommand::SwapDocumentState() {
  if (!stateSaved_) return;
  TImageDocument& document = *Document();
  std::unique_ptr<PseudoResourceList> current;
  if (const PseudoResourceList* list = DocumentPseudoResources(document, false))
    current = BuildPseudoResourceList(*list);
  // The document's present list has been rebuilt into current by now; handing over the kept one
  // first would lose it.
  SetDocumentPseudoResources(document, std::move(keptResources_));
  keptResources_ = std::move(current);
  keptInfo_ = document.ExchangeFileInfo(std::move(keptInfo_));
  if (document.OwnFormat() == nullptr) {
    // A copy taken before SetName, since the name is different afterwards.
    const CountedString current = document.FullName();
    document.SetName(keptTitle_);
    keptTitle_ = current;
  }
  // NudgeStep gives a reference, so the swap writes straight into the document.
  std::swap(document.NudgeStep(), keptNudge_);
}

void TPlugInFilterCommand::RedrawDocumentWindows() {
  Document()->EachView([](TView* view) {
    TWindow* window = view->GetWindow();
    // The handle is tested because InvalidateRect with a null window redraws every window on the
    // system. The null rectangle means the whole client area, and FALSE leaves the background
    // unerased.
    if (HWND handle = window != nullptr ? window->PortWindow() : nullptr) InvalidateRect(handle, nullptr, FALSE);
  });
}

void TPlugInFilterCommand::ComputeRect(const LongRect& area) {
  (void)area;
  Run(WorkRect());
}

// Does one complete run of the module: describes planes, colours and host services in the record,
// goes through the selectors, then masks and applies the result. Failures leave it before
// ApplyResult.
void TPlugInFilterCommand::Run(const LongRect& work) {
  PlugInRefreshGuard refresh;
  TFilterModule& module = *entry_->Module();
  TImageDocument* document = Document();
  TView* view = View();
  const FilterCaseEntry& caseEntry = entry_->CaseEntry(ChosenCase());

  ChannelPlanes outputSet;
  CopyChannelPlanes(outputSet, ResultPlanes());
  // With this handling the module is not given the transparency plane to write, and the automatic
  // mask further down is off too.
  if (OutputHandling() == kHandlingBehind) outputSet[kTransparencySlot] = PlaneRef();
  ChannelMaskBits outputMask = 0;
  for (int16_t c = 0; c < kChannelSlotCount; ++c)
    if (outputSet[c]) outputMask |= ChannelMask(c);
  const PlaneRef& firstOut = FirstResultPlane();
  if (!firstOut) RaiseFailure(kNoErr);
  const LongRect target = firstOut->Bounds();
  const LongRect docBounds = document->BoundsRef();

  // Clearing matters: fields not set below must read as zero, and nothing of an earlier run may
  // remain.
  record_.assign(kFilterRecordLayout.size, 0);
  // A view on record_'s bytes, which the module gets by address as well, so the vector must not be
  // resized during the run.
  const FilterRecord record(kFilterRecordLayout, record_.data());
  record.Set(kFrSupportsDummies, 1);
  record.Set(kFrSupportsLayouts, 1);
  record.Set(kFrDummyValue, -1);
  record.Set(kFrSupportsAbsolute, 1);
  record.Set(kFrSupportsPadding, 1);
  // Starting values that the module may overwrite; AdvanceStep reads the paddings and the dummy
  // value again for each piece.
  record.Set(kFrInPadding, kPadRefuse);
  record.Set(kFrOutPadding, kPadRefuse);
  record.Set(kFrMaskPadding, kPadRefuse);
  record.Set(kFrSampling, 1);
  // The module may change the input and mask rates. Output has no such field here, and AdvanceStep
  // passes this same value for it.
  record.Set(kFrInRate, 0x10000);
  record.Set(kFrMaskRate, 0x10000);

  PlugInHostRecord host;
  uintptr_t abortProcedure = 0, progressProcedure = 0;
  SetUpHostRecordForView(view, kFilterHostError, host, &abortProcedure, &progressProcedure, true);
  record.Set(kFrHostSignature, int64_t(host.Signature()));
  record.Set(kFrHostProcedure, int64_t(host.Word(kHostProcedureWord)));
  record.Set(kFrBufferSuite, int64_t(host.Word(kBufferSuiteWord)));
  record.Set(kFrPseudoResourceSuite, int64_t(host.Word(kPseudoResourceSuiteWord)));
  record.Set(kFrHandleSuite, int64_t(host.Word(kHandleSuiteWord)));
  record.Set(kFrProcessEvent, int64_t(host.Word(kProcessEventWord)));
  record.Set(kFrDisplayPixels, int64_t(host.Word(kDisplayPixelsWord)));
  record.Set(kFrAdvanceState, int64_t(host.Word(kAdvanceStateWord)));
  record.Set(kFrColourServices, int64_t(host.Word(kColourServicesWord)));
  record.Set(kFrImageServices, int64_t(host.Word(kImageServicesSuiteWord)));
  record.Set(kFrPropertySuite, int64_t(host.Word(kPropertySuiteWord)));
  // Without a property suite the get-property field stays 0 from the clearing above.
  if (host.Word(kPropertySuiteWord) != 0) {
    // The suite's first procedure is its get-property procedure.
    uintptr_t get = 0;
    std::memcpy(&get, reinterpret_cast<const uint8_t*>(host.Word(kPropertySuiteWord)) + 8, sizeof get);
    record.Set(kFrGetProperty, int64_t(get));
  }
  record.Set(kFrPlatformData, int64_t(reinterpret_cast<uintptr_t>(PlatformData())));
  record.Set(kFrAbort, int64_t(abortProcedure));
  record.Set(kFrProgress, int64_t(progressProcedure));

  record.Set(kFrHRes, document->Resolution());
  record.Set(kFrVRes, document->Resolution());
  record.Set(kFrImageHeight, Clamp16(target.bottom - target.top));
  record.Set(kFrImageWidth, Clamp16(target.right - target.left));
  // The filtered area relative to the target planes: with target.top 100 and work.top 130 the
  // field gets 30.
  record.Set(kFrFilterTop, Clamp16(work.top - target.top));
  record.Set(kFrFilterLeft, Clamp16(work.left - target.left));
  record.Set(kFrFilterBottom, Clamp16(work.bottom - target.top));
  record.Set(kFrFilterRight, Clamp16(work.right - target.left));
  // The same corner relative to the whole document: work.top 130 in a document whose bounds start
  // at 0 gives 130.
  record.Set(kFrFloatV, Clamp16(work.top - docBounds.top));
  record.Set(kFrFloatH, Clamp16(work.left - docBounds.left));
  record.Set(kFrWholeHeight, Clamp16(docBounds.bottom - docBounds.top));
  record.Set(kFrWholeWidth, Clamp16(docBounds.right - docBounds.left));
  const int16_t planeCount = CountBits(outputMask);
  // Can happen although firstOut exists, when transparency was the one output plane and was taken
  // out above.
  if (planeCount == 0) RaiseFailure(kNoErr);
  record.Set(kFrPlanes, planeCount);
  const int16_t mode = ChoosePlugInImageMode(module, view);
  if (mode < 0) RaiseFailure(ErrorCode(kUnsupportedMode));
  record.Set(kFrImageMode, mode);
  // Must come before the module calls, because MapResult picks its code by this mode.
  module.SetRunMode(mode);
  int16_t firstOutput = 0;
  while (firstOutput < kChannelSlotCount && !ChannelInMask(firstOutput, outputMask)) ++firstOutput;
  const bool greyColours = mode == kModeGrayscale || mode == kModeMultichannel ||
                           firstOutput >= document->ColorChannelCount();
  WritePaintColours(record, greyColours);
  // The grey test is narrower here than for the paint colours: a multichannel run gets grey paint
  // colours, but its first fill value is not replaced.
  WriteFillValues(record, *document, ViewTargetMask(view, document), mode == kModeGrayscale);
  record.Set(kFrFilterCase, ChosenCase());

  // The plane sets in the order modules get them.
  ChannelPlanes absoluteChannels, inputChannels, absoluteSet, inputSet, outputOrdered;
  PlaneCounts absoluteCounts, inputCounts, outputCounts;
  document->GetTargetChannelRefs(absoluteChannels);
  // The module reads the planes it writes. From case 4 on, in a document that is not flat, it also
  // gets transparency and the layer mask to read.
  ChannelMaskBits inputMask = outputMask;
  if (!document->IsFlat() && ChosenCase() >= 4)
    inputMask |= ChannelMask(kTransparencySlot) | ChannelMask(document->GetLayeredImage()->MaskSlotIndex());
  // Prefers the command's input plane and falls back to the target's. A slot with neither stays
  // empty, which the copy further down tests for.
  for (int16_t c = 0; c < kChannelSlotCount; ++c)
    if (ChannelInMask(c, inputMask)) inputChannels[c] = InputPlanes()[c] ? InputPlanes()[c] : TargetPlanes()[c];
  // The ordered sets are what the module sees by position. inputChannels and outputSet stay
  // indexed by channel slot, because the copy below pairs them slot by slot.
  OrderPlanesForPlugIn(absoluteChannels, *document, absoluteSet, absoluteCounts);
  OrderPlanesForPlugIn(inputChannels, *document, inputSet, inputCounts);
  OrderPlanesForPlugIn(outputSet, *document, outputOrdered, outputCounts);
  WriteCounts(record, kFrInCounts, inputCounts);
  WriteCounts(record, kFrOutCounts, outputCounts);
  WriteCounts(record, kFrAbsCounts, absoluteCounts);

  PlaneRef maskPlane = Masked() ? SelectionPlane() : PlaneRef();
  // In case 3 without a selection, the input's transparency serves as the mask, if that slot has a
  // plane.
  if (!maskPlane && ChosenCase() == 3) maskPlane = inputChannels[kTransparencySlot];
  // A mask of one block that lets everything through is no mask.
  if (maskPlane && maskPlane->BlockCount() == 1 && maskPlane->IsUniform(255, true)) maskPlane = PlaneRef();
  record.Set(kFrFloating, ChosenCase() == 3 ? 1 : 0);
  record.Set(kFrHasMask, maskPlane ? 1 : 0);
  // When true, MaskResult limits the result after the module has finished. In case 3 the module is
  // just told of the mask.
  const bool automaticMask = maskPlane && ChosenCase() != 3 && OutputHandling() != kHandlingBehind;
  record.Set(kFrAutoMask, automaticMask ? 1 : 0);
  record.Set(kFrMaxSpace, VMStoreFreeBytes());

  PlugInCallContext context(module);
  // The parameters travel from the module object into the record before a call and back after it,
  // so what one call sets up is there for the next, and for later runs.
  auto call = [&](int16_t selector, bool raise) {
    record.Set(kFrParameters, int64_t(module.SavedParameters()));
    module.CallEntry(selector, record_.data(), raise);
    module.SavedParameters() = intptr_t(record.Get(kFrParameters));
  };
  // Without the dialog selector 1 is left out, and the module works from its saved parameters.
  if (showDialog_) {
    SetCursorFromRecord(kArrowCursorRecord);
    // A settings dialog the module asks for previews the planes it will read.
    const LongPoint at{target.top, target.left};
    const SettingsPreviewSource preview{inputSet,
                                        planeCount,
                                        mode,
                                        {0, 0, target.bottom - target.top, target.right - target.left},
                                        work.OffsetBackCopy(at),
                                        at,
                                        automaticMask ? maskPlane : PlaneRef()};
    // Previewing is possible just during the dialog call; the source's planes and rectangles are
    // locals that must outlive this scope.
    SettingsPreviewScope previewing(preview);
    call(1, true);
  }
  PollEventsAndCheckCancel(true);
  call(2, true);
  // Read after selector 2, in which the module states how much memory it wants.
  const int32_t space = int32_t(record.Get(kFrBufferSpace));
  if (space < 0) RaiseFailure(ErrorCode(kFilterHostError));
  // Capped by the limit as the module left it: 50 MB wanted with a limit of 30 MB reserves 30 MB.
  // The reserve object lives until Run ends.
  TVMReserve reserve(std::min<int32_t>(space, int32_t(record.Get(kFrMaxSpace))));

  // Unless bit 0 of the case's flags is set, the output starts as a copy of the input, so pixels
  // the module does not write keep their old values. Slots where both are the same plane need no
  // copy.
  if ((caseEntry.flags & 1) == 0)
    for (int16_t c = 0; c < kChannelSlotCount; ++c)
      if (outputSet[c] && inputChannels[c] && outputSet[c].Get() != inputChannels[c].Get()) {
        PollEventsAndCheckCancel(true);
        inputChannels[c]->CopyRectShifted(LongPoint{0, 0}, outputSet[c], work, false);
      }

  // Optional so that it can be ended early, before the masking step opens a progress task of its
  // own.
  std::optional<TProgressTask> progress;
  progress.emplace(TProgressTask::PlugInModule{&module});
  // The module counts rows and columns from 0 at the target's corner; origin leads back to the
  // planes' own coordinates.
  const LongRect imageBounds{0, 0, target.bottom - target.top, target.right - target.left};
  const LongPoint origin{target.top, target.left};
  const ErrorCode kindError = ErrorCode(kFilterHostError);
  input_ = std::make_unique<FilterVMBuffer>(inputSet, imageBounds, origin, kindError, false);
  absolute_ = std::make_unique<FilterVMBuffer>(absoluteSet, imageBounds, origin, kindError, false);
  output_ = std::make_unique<FilterVMBuffer>(outputOrdered, imageBounds, origin, kindError, true);
  // Takes a single plane, and origin before bounds, the other way round from the three above.
  if (maskPlane) mask_ = std::make_unique<FilterVMBuffer>(maskPlane, origin, imageBounds, kindError, false);
  WriteTiles(record, kFrInTiles, inputSet[0], target);
  WriteTiles(record, kFrAbsTiles, absoluteSet[0], target);
  WriteTiles(record, kFrOutTiles, outputOrdered[0], target);
  WriteTiles(record, kFrMaskTiles, maskPlane, target);
  // Resetting an empty pointer does nothing, so this suits both the failure paths and the normal
  // end.
  auto release = [&] {
    input_.reset();
    absolute_.reset();
    output_.reset();
    mask_.reset();
  };

  {
    // The module may ask for its first pieces of data from its start call on.
    AdvanceStateRecord registration(&TPlugInFilterCommand::Advance, this);
    // Set before the start call, since the module may call back into AdvanceStep from within it.
    active_ = true;
    FailureFrame frame;
    if (!frame.Try([&] { call(3, true); })) {
      // A start call that failed gets no finish call; the buffers go before the failure is passed
      // on.
      active_ = false;
      release();
      frame.Pop();
    }
    frame.Pop();
    FailureFrame loop;
    const bool ended = loop.Try([&] {
      for (;;) {
        PollEventsAndCheckCancel(true);
        // Empty rectangles are the module's sign that it is done. The test comes first, so a
        // module that did all its work in the start call gets no selector 4.
        if (RectAt(record, kFrInTop).IsEmpty() && RectAt(record, kFrOutTop).IsEmpty() &&
            (!mask_ || RectAt(record, kFrMaskTop).IsEmpty())) {
          // Done inside the frame, so that a failure here still leads to the finish call below.
          input_->Reset();
          absolute_->Reset();
          output_->Reset();
          if (mask_) mask_->Reset();
          break;
        }
        // Fetches the piece asked for by the call before; selector 4 then works on it and leaves
        // the next request. An image of 300 rows in strips of 100 takes three rounds, the third
        // leaving empty rectangles.
        if (const int16_t result = AdvanceStep(); result != 0) RaiseFailure(ErrorCode(result));
        call(4, true);
      }
    });
    // From here on, the finish call included, the module can no longer ask for pieces.
    active_ = false;
    if (ended) {
      call(5, true);
    } else {
      // The module still gets its chance to clean up, but a failure in doing so is ignored in
      // favour of the one that ended the loop.
      IgnoreFailure([&] { call(5, false); });
      release();
    }
    loop.Pop();
  }
  release();
  progress.reset();
  if (automaticMask) {
    TProgressTask masking(kStatusList, kMaskingStatus);
    MaskResult(work);
  }
  // Read after the finish call, so the module may have set it in any of its calls.
  if (record.Get(kFrCannotUndo) != 0) {
    cannotUndo_ = true;
    SetCanUndo(false);
  }
  ApplyResult(work);
}

// The plain function the host calls back; self is the command that Run registered with it.
int16_t TPlugInFilterCommand::Advance(void* self) { return static_cast<TPlugInFilterCommand*>(self)->AdvanceStep(); }

// Turns the rectangles and plane ranges in the record into buffer requests, then writes addresses
// and steps back for the module. Outside the active span it returns an error code instead of
// raising, since the caller may be the module.
int16_t TPlugInFilterCommand::AdvanceStep() {
  if (!active_) return kFilterHostError;
  const FilterRecord record(kFilterRecordLayout, record_.data());
  const LongRect in = RectAt(record, kFrInTop), out = RectAt(record, kFrOutTop), maskRect = RectAt(record, kFrMaskTop);
  const bool absolute = record.Get(kFrWantsAbsolute) == 1;
  const int16_t layout = int16_t(record.Get(kFrWantedLayout));
  const int16_t dummy = int16_t(record.Get(kFrDummyValue));
  const int32_t rate = int32_t(record.Get(kFrInRate));
  const LongRect empty{};
  // The module reads from one of two sources and may change between pieces. The source not chosen
  // is asked for an empty rectangle, so that it does not go on with its last piece.
  FilterVMBuffer& reading = absolute ? *absolute_ : *input_;
  FilterVMBuffer& other = absolute ? *input_ : *absolute_;
  reading.Request(in, int16_t(record.Get(kFrInLo)), int16_t(record.Get(kFrInHi)),
                  int16_t(record.Get(kFrInDummiesBefore)), int16_t(record.Get(kFrInDummiesAfter)), layout,
                  int16_t(record.Get(kFrInPadding)), dummy, rate);
  other.Request(empty, 0, 0, 0, 0, layout, int16_t(record.Get(kFrInPadding)), dummy, rate);
  output_->Request(out, int16_t(record.Get(kFrOutLo)), int16_t(record.Get(kFrOutHi)),
                   int16_t(record.Get(kFrOutDummiesBefore)), int16_t(record.Get(kFrOutDummiesAfter)), layout,
                   int16_t(record.Get(kFrOutPadding)), dummy, 0x10000);
  // The mask is a single plane, so its range is 0 to 0 without dummies, and its layout and dummy
  // value are fixed instead of read from the record.
  if (mask_)
    mask_->Request(maskRect, 0, 0, 0, 0, 5, int16_t(record.Get(kFrMaskPadding)), -1,
                   int32_t(record.Get(kFrMaskRate)));
  // Tested after the requests, so that the buffers hear of empty rectangles too. The data fields
  // keep their former values.
  if (in.IsEmpty() && out.IsEmpty() && (!mask_ || maskRect.IsEmpty())) return 0;
  const FilterData inData = reading.GetData();
  const FilterData outData = output_->GetData();
  record.Set(kFrInData, int64_t(reinterpret_cast<uintptr_t>(inData.data)));
  // Distances in bytes: a sample lies at data + row * row step + column * column step + plane *
  // plane step, whichever layout was asked for.
  record.Set(kFrInRowBytes, inData.steps.row);
  record.Set(kFrInColumnBytes, inData.steps.column);
  record.Set(kFrInPlaneBytes, inData.steps.plane);
  record.Set(kFrOutData, int64_t(reinterpret_cast<uintptr_t>(outData.data)));
  record.Set(kFrOutRowBytes, outData.steps.row);
  record.Set(kFrOutColumnBytes, outData.steps.column);
  record.Set(kFrOutPlaneBytes, outData.steps.plane);
  if (mask_) {
    const FilterData maskData = mask_->GetData();
    record.Set(kFrMaskData, int64_t(reinterpret_cast<uintptr_t>(maskData.data)));
    record.Set(kFrMaskRowBytes, maskData.steps.row);
  } else {
    // Written for each piece, so a module without a mask finds a null address.
    record.Set(kFrMaskData, 0);
    record.Set(kFrMaskRowBytes, 0);
  }
  return 0;
}

}  // namespace

// ---- The module ----

bool TFilterModule::SupportsMode(int16_t mode, int16_t depth) const {
  if (mode == kModeBitmap || mode == kModeIndexed) return false;
  if (mode == kModeCMYK && !VersionAtLeast(3, 1)) return false;
  // Compares mode numbers, so it covers every mode numbered above CMYK.
  if (mode > kModeCMYK && !VersionAtLeast(4, 0)) return false;
  return PlugInModule::SupportsMode(mode, depth);
}

// Depends on the mode that Run set through SetRunMode: in mode 5 the general code -30101 becomes
// -30104. Other results go to the base class unchanged.
int16_t TFilterModule::MapResult(int16_t result) const {
  if (result == kUnsupportedMode) {
    switch (runMode_) {
      case kModeRGB: return -30102;
      case kModeCMYK: return -30103;
      case 5: return -30104;
      case 6: return -30105;
      case kModeMultichannel: return -30106;
      case kModeLab: return -30107;
      default: return kUnsupportedMode;
    }
  }
  return PlugInModule::MapResult(result);
}

// ---- The entry ----

TPlugInFilterParams::TPlugInFilterParams(TFilterModule* module) : module_(module) {
  SetPlugIn(true);
  // Reads the case table once, when the entry is made; module must not be null here.
  SetCases(ReadFilterCaseInfo(*module));
}

void TPlugInFilterParams::GetCategory(CountedString& out) {
  // Cleared first, so that an entry without a module gives an empty text.
  out = CountedString();
  if (module_ != nullptr) module_->GetCategory(out);
}

void TPlugInFilterParams::GetName(CountedString& out) {
  out = CountedString();
  if (module_ != nullptr) module_->GetName(out);
}

bool TPlugInFilterParams::IsEnabledFor(TView* view) {
  // The null test must stand first, because the terms after it use the module.
  return module_ != nullptr && module_->IsUsable() && PlugInFilterSupportsView(*module_, view) &&
         SupportsDocument(view);
}

void TPlugInFilterParams::Perform(TView* view, bool showDialog) {
  PostImageCommand(NewPlugInFilterCommand(view, this, showDialog));
}

TFilterCommand* NewPlugInFilterCommand(TView* view, TPlugInFilterParams* entry, bool showDialog) {
  auto* command = new TPlugInFilterCommand(entry, showDialog);
  command->InitFilter(view, entry);  // frees the command when it fails
  // Comes after InitFilter, so that the flags put aside are those of the finished command.
  command->KeepLastCommandUntilDone();
  return command;
}

// ---- Helpers ----

FilterCaseTable ReadFilterCaseInfo(const PlugInModule& module) {
  FilterCaseTable table{};
  if (const auto info = module.FindProperty(FourCC("fici"), 0)) {
    // Takes whole groups of four bytes: 10 bytes of data fill two entries and the last two bytes
    // are ignored. Entries not reached stay zero.
    for (size_t i = 0; i < table.size() && (i + 1) * 4 <= info->data.size(); ++i) {
      const uint8_t* at = info->data.data() + i * 4;
      table[i] = FilterCaseEntry{at[0], at[1], at[2], at[3]};
    }
    return table;
  }
  // Defaults for a module without the property; the entries not listed stay zero.
  table[0] = {1, 1, 0, 0};
  table[1] = {1, 1, 0, 0};
  table[2] = {10, 1, 0, 0};
  table[6] = {10, 1, 0, 0};
  return table;
}

int16_t ChoosePlugInImageMode(const TFilterModule& module, TView* view) {
  auto* document = view != nullptr ? dynamic_cast<TImageDocument*>(view->GetDocument()) : nullptr;
  if (document == nullptr) return -1;
  int16_t mode = document->Mode();
  const ChannelMaskBits target = ViewTargetMask(view, document);
  // The layer channels without transparency, so that targeting or not targeting transparency does
  // not affect the choice.
  const ChannelMaskBits composite = document->LayerChannelsMask() & ~ChannelMask(kTransparencySlot);
  // In an RGB document, all three channels targeted keep RGB, red and green give multichannel, and
  // green alone gives grayscale.
  if (mode == kModeMultichannel || (target & composite) != composite)
    mode = CountBits(target) == 1 ? int16_t(kModeGrayscale) : int16_t(kModeMultichannel);
  if (mode == kModeBitmap || mode == kModeIndexed) return -1;
  // A module that does not take duotone gets the same plane as grayscale, which the next test must
  // then accept.
  if (mode == kModeDuotone && !module.SupportsMode(kModeDuotone, 8)) mode = kModeGrayscale;
  if (!module.SupportsMode(mode, 8)) return -1;
  // Lets through just the modes listed, even if the module claims others. The callers take -1 as
  // no usable mode.
  if (mode != kModeGrayscale && mode != kModeRGB && mode != kModeCMYK && mode != kModeMultichannel &&
      mode != kModeDuotone && mode != kModeLab)
    return -1;
  return mode;
}

bool PlugInFilterSupportsView(const TFilterModule& module, TView* view) {
  auto* document = view != nullptr ? dynamic_cast<TImageDocument*>(view->GetDocument()) : nullptr;
  if (document == nullptr || document->Depth() != 8 || ChoosePlugInImageMode(module, view) < 0) return false;
  // From version 4.0 on any mix of target channels will do.
  if (module.VersionAtLeast(4, 0)) return true;
  const ChannelMaskBits target = ViewTargetMask(view, document);
  const ChannelMaskBits composite = document->LayerChannelsMask() & ~ChannelMask(kTransparencySlot);
  // Older modules need exactly the composite channels, transparency aside, or a single channel:
  // red and green of an RGB document are refused, and so is RGB with one more channel.
  return (target & ~ChannelMask(kTransparencySlot)) == composite || CountBits(target) == 1;
}

void RegisterPlugInFilters(TFilterList& list) {
  // Modules of this kind whose object is not a TFilterModule are passed over by the cast.
  PlugInIterator modules(kFilterKind);
  while (PlugInModule* module = modules.Next())
    if (auto* filter = dynamic_cast<TFilterModule*>(module)) list.Append(new TPlugInFilterParams(filter));
}

// The cast in RegisterPlugInFilters counts on modules made by this factory, so it has to be
// installed before they are created.
void InstallFilterKind() {
  SetPlugInModuleFactory(FourCC("8BFM"), [] { return std::unique_ptr<PlugInModule>(new TFilterModule); });
}
