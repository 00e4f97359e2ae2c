/*
 * Hands an image document to an export module and feeds it samples until it asks for no more. A
 * menu choice posts a command whose DoIt fills the parameter record, calls the module's start
 * selector, then serves rectangle after rectangle. In each round the module names a rectangle and
 * planes in the record, and the host answers there with a sample address and row step. The serving
 * routine is also registered as the advance-state procedure, so a module can pull several
 * rectangles within one call. Both paths share the ExportRun on DoIt's stack. A finish call closes
 * the run, and the dirty byte is read after it.
 */
#include "plugins/export/ExportPlugIn.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "framework/application/Application.h"
#include "framework/documents/DocumentFileHandler.h"
#include "framework/views/View.h"
#include "imagedata/ImageMode.h"
#include "imagedata/MemoryBudget.h"
#include "imagedata/Reserve.h"
#include "imagedata/VMHousekeeping.h"
#include "imagedata/commands/ChannelSnapshot.h"
#include "imagedata/document/ImageDocument.h"
#include "plugins/calls/PlugInCallContext.h"
#include "plugins/calls/PlugInRun.h"
#include "plugins/discovery/PlugInList.h"
#include "plugins/exchange/FilterBuffer.h"
#include "plugins/export/ExportRecordLayout.h"
#include "plugins/host/HostRecord.h"
#include "plugins/host/PlugInSuitesUnit.h"
#include "plugins/modules/PlugInKinds.h"
#include "toolbox/CursorState.h"
#include "toolbox/Folder.h"
#include "toolbox/BudgetedBlocks.h"
#include "toolbox/Progress.h"
#include "toolbox/FileObject.h"
#include "imageviews/RasterView.h"
#include "imageviews/ViewMenuState.h"

namespace {

constexpr int16_t kUnsupportedExportMode = -30201;

using ExportRecord = RecordView<std::size(kExportRecordFields)>;

// The record's sizes and positions are 16-bit fields. A height of 40000 is stored as 32767, where
// a plain cast would wrap to -25536.
int16_t Clamp16(int32_t value) { return int16_t(std::clamp<int32_t>(value, -32768, 32767)); }

// The buffer of an export run: its storage is one block that stays where
// it is for the whole run.
class ExportBuffer final : public FilterBuffer {
 public:
  using FilterBuffer::FilterBuffer;
  // The release is made at this level because virtual calls from the base destructor no longer
  // reach this class's override.
  ~ExportBuffer() override { ReleaseStorage(); }

 protected:
  // make_unique zeroes the block, so samples that padding -2 leaves untouched start as 0. block_
  // keeps ownership; the returned pointer is good until the next allocation or release.
  uint8_t* AllocateStorage(int64_t bytes) override {
    block_ = std::make_unique<uint8_t[]>(size_t(bytes));
    return block_.get();
  }
  void ReleaseStorage() override { block_.reset(); }

 private:
  std::unique_ptr<uint8_t[]> block_;
};

// The run in progress: the advance-state procedure serves it while active.
struct ExportRun {
  // A view over DoIt's byte vector, not a copy: what the module writes there is seen here at once.
  ExportRecord record;
  // Not owned. It stays null until DoIt has built the buffer, and ExportAdvanceState refuses to
  // serve without it.
  ExportBuffer* buffer = nullptr;
  bool active = false;
};

// The module rewrites these fields between calls, so the rectangle is read afresh each time and
// not kept.
LongRect RequestedRect(const ExportRecord& record) {
  return LongRect{int32_t(record.Get(kErTop)), int32_t(record.Get(kErLeft)), int32_t(record.Get(kErBottom)),
                  int32_t(record.Get(kErRight))};
}

// Failures raised while serving are caught and returned as a code, because the caller may be the
// module itself. An empty rectangle is a success that leaves the data field as it was. DoIt's loop
// calls this too and turns a nonzero code back into a failure.
int16_t ExportAdvanceState(void* user) {
  auto* run = static_cast<ExportRun*>(user);
  if (run == nullptr || !run->active || run->buffer == nullptr) return kExportHostError;
  const ExportRecord& record = run->record;
  const LongRect rect = RequestedRect(record);
  if (rect.IsEmpty()) return 0;
  FailureFrame frame;
  const bool served = frame.Try([&] {
    run->buffer->Request(rect, int16_t(record.Get(kErLoPlane)), int16_t(record.Get(kErHiPlane)), 0, 0, 0,
                         kPadLeave, -1, 0x10000);
    // The record is written after GetData has returned, so a failed request leaves the former
    // address and row step in place.
    const FilterData data = run->buffer->GetData();
    record.Set(kErData, int64_t(reinterpret_cast<uintptr_t>(data.data)));
    record.Set(kErRowBytes, data.steps.row);
  });
  const ErrorCode error = frame.Error();
  frame.Catch();
  frame.Pop();
  // A failure that carries code 0 must not look like success to the module, so the host error
  // stands in for it.
  if (!served) return error != 0 ? int16_t(error) : kExportHostError;
  return 0;
}

// The counted file name of the record made short (eight letters, digits
// or "_", then the extension).
void ShortenFileName(const ExportRecord& record) {
  // A counted string: the length in byte 0, the characters from byte 1, 256 bytes in all.
  uint8_t* name = record.Bytes(kErFileName);
  std::string text(reinterpret_cast<const char*>(name + 1), name[0]);
  MakeShortFileName(text);
  // Clearing the whole field first keeps the tail of a longer name from staying behind: an
  // 18-character name cut to 12 would otherwise leave 6 old characters after the new ones.
  std::memset(name, 0, 256);
  name[0] = uint8_t(std::min<size_t>(text.size(), 255));
  std::memcpy(name + 1, text.data(), name[0]);
}

// Transparency is taken out here and from the target in TargetChannelOf, so the two compare equal
// whether or not transparency is targeted.
ChannelMaskBits CompositeMask(const TImageDocument& document) {
  return ChannelMask(document.CompositeChannel()) & ~ChannelMask(kTransparencySlot);
}

// The one targeted channel's index; -1 for the channels of the composite;
// -2 for any other set.
int16_t TargetChannelOf(TView* view, const TImageDocument& document) {
  // The single-channel test comes first, so a document whose composite is channel 0 alone gives 0,
  // not -1. With a composite of channels 0 to 2, target {1} gives 1, {0,1,2} gives -1 and {0,1}
  // gives -2. An empty target gives -2, even against an empty composite mask.
  const ChannelMaskBits target = ViewTargetMask(view, &document);
  if (CountBits(target) == 1)
    for (int16_t c = 0; c < kChannelSlotCount; ++c)
      if (ChannelInMask(c, target)) return c;
  if (target != 0 && (target & ~ChannelMask(kTransparencySlot)) == CompositeMask(document)) return -1;
  return -2;
}

}  // namespace

// ---- The module ----

int16_t TExportModule::MapResult(int16_t result) const {
  // Mode 3, for example, gives -30204. Without a document the code stays -30201.
  if (result == kUnsupportedExportMode) return int16_t(kUnsupportedExportMode - (document_ ? document_->Mode() : 0));
  return PlugInModule::MapResult(result);
}

// ---- The record ----

void FillExportPlugInRecord(TExportModule& module, TView* view, void* bytes) {
  // The view must not be null. A document that is not an image raises the host error before the
  // record or the module is touched.
  auto* document = dynamic_cast<TImageDocument*>(view->GetDocument());
  if (document == nullptr) RaiseFailure(ErrorCode(kExportHostError));
  module.SetDocument(document);
  // DoIt relies on the cleared fields: the requested rectangle starts empty, so a module that asks
  // for nothing at start gets no continue call, and a zero handle means there is nothing to
  // dispose of.
  std::memset(bytes, 0, kExportRecordLayout.size);
  const ExportRecord record(kExportRecordLayout, bytes);

  const LongRect& bounds = document->BoundsRef();
  record.Set(kErImageHeight, Clamp16(bounds.bottom - bounds.top));
  record.Set(kErImageWidth, Clamp16(bounds.right - bounds.left));
  record.Set(kErDepth, document->Depth());
  int16_t mode = document->Mode();
  // Only the reported mode changes. MapResult goes by the document's own mode, so an older
  // module's refusal still yields the duotone code.
  if (mode == kModeDuotone && !module.VersionAtLeast(4, 0)) mode = kModeIndexed;
  record.Set(kErImageMode, mode);
  record.Set(kErHRes, document->Resolution());
  record.Set(kErVRes, document->Resolution());
  const auto& table = document->ColorTable();
  // The table is three runs of 256 bytes, not triples: entry i is made of bytes i, 256 + i and 512
  // + i.
  std::memcpy(record.Bytes(kErRedTable), table.data(), 256);
  std::memcpy(record.Bytes(kErGreenTable), table.data() + 256, 256);
  std::memcpy(record.Bytes(kErBlueTable), table.data() + 512, 256);
  CountedString title;
  document->GetName(title);
  uint8_t* name = record.Bytes(kErFileName);
  name[0] = uint8_t(title.Length());
  std::memcpy(name + 1, title.Text(), title.Length());

  const TDocumentFileHandler* handler = document->GetFileHandler();
  const TFileObject* file = handler != nullptr && handler->HasFile() ? handler->GetFileObject() : nullptr;
  record.Set(kErFileReference, file != nullptr ? file->GetRefNum() : 0);
  // Starts as 1, so a module that never touches the byte leaves the document's change count alone.
  record.Set(kErDirty, 1);

  LongRect selection;
  PlaneRef plane;
  bool isFull = false;
  document->GetSelectionAreaClipped(selection, plane, isFull);
  record.Set(kErSelTop, Clamp16(selection.top));
  record.Set(kErSelLeft, Clamp16(selection.left));
  record.Set(kErSelBottom, Clamp16(selection.bottom));
  record.Set(kErSelRight, Clamp16(selection.right));
  record.Set(kErTargetChannel, TargetChannelOf(view, *document));

  PlugInHostRecord host;
  uintptr_t abortProcedure = 0, progressProcedure = 0;
  SetUpHostRecordForView(view, kExportHostError, host, &abortProcedure, &progressProcedure, true);
  record.Set(kErAbort, int64_t(abortProcedure));
  record.Set(kErProgress, int64_t(progressProcedure));
  record.Set(kErHostSignature, int64_t(host.Signature()));
  record.Set(kErHostProcedure, int64_t(host.Word(kHostProcedureWord)));
  record.Set(kErPlatformData, int64_t(reinterpret_cast<uintptr_t>(PlatformData())));
  record.Set(kErBufferSuite, int64_t(host.Word(kBufferSuiteWord)));
  record.Set(kErPseudoResourceSuite, int64_t(host.Word(kPseudoResourceSuiteWord)));
  record.Set(kErProcessEvent, int64_t(host.Word(kProcessEventWord)));
  record.Set(kErDisplayPixels, int64_t(host.Word(kDisplayPixelsWord)));
  record.Set(kErHandleSuite, int64_t(host.Word(kHandleSuiteWord)));
  record.Set(kErColourServices, int64_t(host.Word(kColourServicesWord)));
  if (host.Word(kPropertySuiteWord) != 0) {
    // The suite's first procedure is its get-property procedure.
    uintptr_t get = 0;
    // Offset 8 passes over what precedes the suite's first procedure. Without a property suite the
    // get-property field keeps its cleared 0.
    std::memcpy(&get, reinterpret_cast<const uint8_t*>(host.Word(kPropertySuiteWord)) + 8, sizeof get);
    record.Set(kErGetProperty, int64_t(get));
  }
  record.Set(kErAdvanceState, int64_t(host.Word(kAdvanceStateWord)));
  record.Set(kErImageServices, int64_t(host.Word(kImageServicesSuiteWord)));
  record.Set(kErPropertySuite, int64_t(host.Word(kPropertySuiteWord)));
}

// ---- The command ----

void TExportCommand::InitExport(TView* view, TExportModule* module) {
  InitTargeted(kExportCommand, gApplication, false, false, nullptr);
  SetTargetObject(gApplication);
  view_ = view;
  // A null view or a document of another type leaves this null, and DoIt then returns without
  // calling the module.
  document_ = view != nullptr ? dynamic_cast<TImageDocument*>(view->GetDocument()) : nullptr;
  module_ = module;
}

void TExportCommand::DoIt() {
  if (view_ == nullptr || document_ == nullptr || module_ == nullptr) return;
  TExportModule& module = *module_;
  TImageDocument& document = *document_;
  document.EnsureCompositeRect(document.BoundsRef());

  // The record view, the run and the module all use this storage's address, so the vector must not
  // be resized during the run.
  std::vector<uint8_t> bytes(kExportRecordLayout.size, 0);
  ExportRun run{ExportRecord(kExportRecordLayout, bytes.data())};
  const ExportRecord& record = run.record;
  // The handle a module leaves in the record goes when the run ends, however
  // it ends.
  struct HandleRelease : TStackObject {
    const ExportRecord& record;
    explicit HandleRelease(const ExportRecord& r) : record(r) {}
    ~HandleRelease() override {
      if (const intptr_t handle = intptr_t(record.Get(kErHandle)); handle != 0) {
        DisposeBudgetedHandle(reinterpret_cast<MemoryHandle>(handle));
        record.Set(kErHandle, 0);
      }
    }
  };

  // Stack objects go in reverse order, so the module's handle is disposed of while the call
  // context still stands and the record bytes still exist.
  PlugInCallContext context(module);
  PlugInRefreshGuard refresh;
  HandleRelease handleRelease(record);
  FillExportPlugInRecord(module, view_, bytes.data());

  bool handOverComposite = false;
  module.GetPropertyBit(FourCC("expf"), 0, 0, handOverComposite);
  ChannelPlanes channels, planes;
  if (handOverComposite)
    document.GetCompositeChannelRefs(channels);
  else
    document.GetFlattenedChannelRefs(channels, false);
  // Empties the entry just past the stored channels before the planes are ordered and counted:
  // with 4 stored channels, entry 4. The range test keeps the index inside the array.
  const int16_t maskSlot = document.GetStoredChannelCount();
  if (maskSlot >= 0 && maskSlot < kChannelSlotCount) channels[maskSlot] = PlaneRef();
  PlaneCounts counts;
  OrderPlanesForPlugIn(channels, document, planes, counts);
  // The module's plane numbers index the ordered planes, not the document's channels, since the
  // buffer below is built on the same list.
  record.Set(kErPlanes, counts.Total());
  if (const PlaneRef& first = planes[0]) {
    const LongRect planeBounds = first->Bounds();
    record.Set(kErTileHeight, first->TileHeight());
    record.Set(kErTileWidth, first->TileWidth());
    record.Set(kErTileV, Clamp16(planeBounds.top));
    record.Set(kErTileH, Clamp16(planeBounds.left));
  }
  const LongRect imageBounds{0, 0, int32_t(record.Get(kErImageHeight)), int32_t(record.Get(kErImageWidth))};

  auto call = [&](int16_t selector, bool raise) { module.CallEntry(selector, bytes.data(), raise); };
  const int32_t freeBytes = VMStoreFreeBytes();
  // Offers fifteen sixteenths of the free bytes: 64,000,000 free gives 60,000,000. The module may
  // change the figure in selector 4; what it leaves is reserved below, a negative value counting
  // as 0.
  record.Set(kErMaxData, freeBytes - freeBytes / 16);
  ShortenFileName(record);
  // Made outside the failure frame, so a failure here ends the command without a finish call.
  if (module.VersionAtLeast(3, 0)) call(4, true);
  TVMReserve reserve(std::max<int32_t>(int32_t(record.Get(kErMaxData)), 0));

  ExportBuffer buffer(planes, imageBounds, LongPoint{0, 0}, ErrorCode(kExportHostError), false);
  run.buffer = &buffer;
  TProgressTask progress(TProgressTask::PlugInModule{&module});
  AdvanceStateRecord registration(&ExportAdvanceState, &run);
  // Set once the buffer and the registration are in place; before that ExportAdvanceState answers
  // with the host error.
  run.active = true;

  FailureFrame frame;
  const bool ended = frame.Try([&] {
    SetCursorFromRecord(kArrowCursorRecord);
    // The module had the record during selector 4, so a name it wrote there is shortened too.
    ShortenFileName(record);
    call(1, true);
    // The module ends the loop by leaving an empty rectangle. Pulling 1000 rows in strips of 256
    // takes four rounds, the last for rows 768 to 1000.
    while (!RequestedRect(record).IsEmpty()) {
      if (const int16_t result = ExportAdvanceState(&run); result != 0) RaiseFailure(ErrorCode(result));
      call(2, true);
    }
    buffer.Reset();
  });
  // Cleared before the finish call, so an advance-state request made from it is refused.
  run.active = false;
  if (ended) {
    call(3, true);
  } else {
    // The finish call still comes; the first failure is the one reported.
    IgnoreFailure([&] { call(3, false); });
  }
  frame.Pop();

  // The change count is about to be zeroed, so a nonzero one is first recorded as modified since
  // opening. A count of 5 sets that flag and becomes 0; a count of 0 leaves the flag alone.
  if (record.Get(kErDirty) == 0) {
    if (document.GetChangeCount() != 0) document.SetModifiedSinceOpen(true);
    document.SetChangeCount(0);
  }
}

// A module of another kind, a missing view or a missing application makes this a silent no-op.
void PostExportCommand(TView* view, PlugInModule& module) {
  auto* exporter = dynamic_cast<TExportModule*>(&module);
  if (exporter == nullptr || view == nullptr || gApplication == nullptr) return;
  // The export changes no document: the last changes stay undoable.
  VMCleanUp(false);
  auto* command = new TExportCommand;
  command->InitExport(view, exporter);
  gApplication->PostCommand(command);
}

// ---- The unit ----

TExportUnit::TExportUnit() : TLinkedPrefsUnit(FourCC("    "), 1, "export-plugins") {}

void TExportUnit::Init() {
  TLinkedPrefsUnit::Init();
  menu_.Init(false);
  menu_.AddModulesOfKind(kExportKind, ThePlugInList());
  menu_.BuildMenu(kExportCommand, kExportMenuId, false);
  SetExportCommandPoster(&PostExportCommand);
}

void TExportUnit::SetupMenus(PrefsViewContext& context) {
  const ViewMenuState* state = AsViewMenuState(context);
  if (state == nullptr || state->imageDocument == nullptr) return;
  menu_.EnableForMode(int16_t(state->mode), state->depth);
}

// False leaves the command to other handlers. True means that it was taken, not that the export
// has succeeded.
bool TExportUnit::DoMenuCommand(int32_t command, PrefsViewContext& context) {
  const ViewMenuState* state = AsViewMenuState(context);
  if (state == nullptr || state->rasterView == nullptr) return false;
  PlugInModule* module = menu_.ModuleForCommand(command);
  if (module == nullptr) return false;
  PostExportCommand(state->rasterView, *module);
  return true;
}

TExportUnit& TheExportUnit() {
  static TExportUnit unit;
  return unit;
}

// PostExportCommand's cast depends on this: modules with this code must be created as
// TExportModule.
void InstallExportKind() {
  SetPlugInModuleFactory(FourCC("8BEM"), [] { return std::unique_ptr<PlugInModule>(new TExportModule); });
}
