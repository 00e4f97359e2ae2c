/*
 * Turns each file-format module of the plug-in list into a registry format and runs the module's
 * selectors on documents. Queries about names, types and abilities are answered from the module's
 * property list. Reading, options, estimate and writing each make a call object whose Run fills
 * the format record, sends the selectors in order and moves pixels in between. The record is the
 * state both sides share: the module leaves a data pointer, rectangle and plane range in it, and a
 * null data pointer ends the loop. The revert handle outlives a sequence in the format and passes
 * through the record at each selector.
 */
#include "plugins/format/FormatPlugInFormat.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "formats/FileFormatRegistry.h"
#include "framework/streams/StreamFactories.h"
#include "framework/streams/StreamReader.h"
#include "imagedata/MemoryBudget.h"
#include "imagedata/Reserve.h"
#include "imagedata/TiledPlane.h"
#include "imagedata/document/ImageDocument.h"
#include "plugins/calls/PlugInCallContext.h"
#include "plugins/calls/PlugInRun.h"
#include "plugins/discovery/PlugInList.h"
#include "plugins/exchange/PlaneTransfer.h"
#include "plugins/format/FormatRecord.h"
#include "plugins/host/HostRecord.h"
#include "plugins/host/HostSuites.h"
#include "plugins/host/PlugInSuitesUnit.h"
#include "plugins/modules/PlugInKinds.h"
#include "plugins/modules/PlugInModule.h"
#include "appframe/Alerts.h"
#include "toolbox/FileObject.h"
#include "toolbox/ProgressPolling.h"
#include "toolbox/ResourceModules.h"

namespace {

constexpr FourCharCode kBlanks = FourCC("    ");
// Modes the host hands format modules: bitmap, greyscale, indexed and RGB.
constexpr int16_t kFormatHostModes = 15;

using View = RecordView<std::size(kFormatRecordFields)>;

class TFormatModule : public PlugInModule {};

// The record and the file specification kept directly after it.
struct FormatRecordBlock {
  // Zeroed, so that a field the host does not fill reads as 0 or null. SetUpRecord stores the
  // address of spec() in the record itself, so a block has to stay where it is: a copy would still
  // point at the first block's specification.
  alignas(8) std::array<uint8_t, kFormatRecordLayout.size + kFormatFileSpecSize> bytes{};
  View view() { return View(kFormatRecordLayout, bytes.data()); }
  uint8_t* spec() { return bytes.data() + kFormatRecordLayout.size; }
};

// Handles of the handle suite, as the module sees them.
MemoryHandleRecord* NewSuiteHandle(int32_t size) {
  auto make = reinterpret_cast<handle_suite::NewHandle>(HandleSuite().Procedure(1));
  return make != nullptr ? make(size) : nullptr;
}
void DisposeSuiteHandle(MemoryHandleRecord* handle) {
  auto dispose = reinterpret_cast<handle_suite::DisposeHandle>(HandleSuite().Procedure(2));
  if (handle != nullptr && dispose != nullptr) dispose(handle);
}
// Makes a second handle with the same bytes, because each format disposes its own revert handle
// and two formats sharing one would dispose it twice. A null handle gives null; a copy that cannot
// be made raises kMemFullErr.
MemoryHandleRecord* CopySuiteHandle(MemoryHandleRecord* handle) {
  if (handle == nullptr) return nullptr;
  auto size = reinterpret_cast<handle_suite::GetSize>(HandleSuite().Procedure(3));
  auto lock = reinterpret_cast<void* (*)(MemoryHandleRecord*, uint8_t)>(HandleSuite().Procedure(5));
  auto unlock = reinterpret_cast<void (*)(MemoryHandleRecord*)>(HandleSuite().Procedure(6));
  const int32_t n = size(handle);
  MemoryHandleRecord* copy = NewSuiteHandle(n);
  if (copy == nullptr) RaiseFailure(kMemFullErr);
  std::memcpy(lock(copy, 0), lock(handle, 0), size_t(n));
  unlock(handle);
  unlock(copy);
  return copy;
}

TImageDocument* ImageOf(TBaseDocument* document) { return dynamic_cast<TImageDocument*>(document); }

// Fills the host's part of a record: procedures, suites and the file.
void SetUpRecord(View record, uint8_t* specBytes, TImageDocument* image, TFileObject* file) {
  // The host's words are collected in a temporary record and copied one by one to their places in
  // the format record. The image may be null, as it is for the content test.
  PlugInHostRecord host;
  uintptr_t abort = 0, progress = 0;
  SetUpHostRecordForDocument(image, kFormatHostError, host, &abort, &progress, true);
  record.Set(kFmtAbort, int64_t(abort));
  record.Set(kFmtProgress, int64_t(progress));
  record.Set(kFmtHostSignature, int64_t(host.Word(kHostSignatureWord)));
  record.Set(kFmtHostProcedure, int64_t(host.Word(kHostProcedureWord)));
  record.Set(kFmtBufferSuite, int64_t(host.Word(kBufferSuiteWord)));
  record.Set(kFmtPseudoResourceSuite, int64_t(host.Word(kPseudoResourceSuiteWord)));
  record.Set(kFmtHandleSuite, int64_t(host.Word(kHandleSuiteWord)));
  record.Set(kFmtProcessEvent, int64_t(host.Word(kProcessEventWord)));
  record.Set(kFmtDisplayPixels, int64_t(host.Word(kDisplayPixelsWord)));
  record.Set(kFmtAdvanceState, int64_t(host.Word(kAdvanceStateWord)));
  record.Set(kFmtPropertySuite, int64_t(host.Word(kPropertySuiteWord)));
  record.Set(kFmtColourServices, int64_t(host.Word(kColourServicesWord)));
  record.Set(kFmtImageServices, int64_t(host.Word(kImageServicesSuiteWord)));
  record.Set(kFmtPlatformData, int64_t(reinterpret_cast<uintptr_t>(PlatformData())));
  record.Set(kFmtHostModes, kFormatHostModes);
  record.Set(kFmtNewHandle, int64_t(HandleSuite().Procedure(1)));
  record.Set(kFmtDisposeHandle, int64_t(HandleSuite().Procedure(2)));
  // Starts as the identity: 16 entries of 2 bytes, entry 5 holding 5. The module may change the
  // map between transfers, so Transfer loads it anew each time.
  for (int i = 0; i < 16; ++i) record_io::Store(record.Bytes(kFmtPlaneMap) + 2 * i, uint64_t(i), 2);
  record.Set(kFmtCanTranspose, 1);
  // Without a file, as in the size estimate, the specification pointer and both references stay 0.
  if (file != nullptr) {
    // The file specification: folder reference, folder id, then the name as a
    // counted string.
    const FileSpec& spec = file->GetSpec();
    record_io::Store(specBytes, uint64_t(spec.folderRef), 2);
    record_io::Store(specBytes + 2, uint64_t(spec.folderId), 4);
    // The length has one byte, so a longer name is cut to 255 bytes. The name then ends at 7 + 255
    // = 262 at most, inside the 264 bytes of the specification.
    const size_t n = std::min<size_t>(spec.name.size(), 255);
    specBytes[6] = uint8_t(n);
    std::memcpy(specBytes + 7, spec.name.data(), n);
    record.Set(kFmtFileSpec, int64_t(reinterpret_cast<uintptr_t>(specBytes)));
    record.Set(kFmtDataFile, file->DataReference());
    record.Set(kFmtResourceModule, file->ResourceReference());
  }
}

// The document's attributes into the record.
void DescribeDocument(View record, TImageDocument& image) {
  record.Set(kFmtMode, image.Mode());
  record.Set(kFmtHeight, image.BoundsRef().Size().v);
  record.Set(kFmtWidth, image.BoundsRef().Size().h);
  record.Set(kFmtDepth, image.Depth());
  record.Set(kFmtPlanes, image.CountChannels(2));
  record.Set(kFmtHorizontalResolution, image.Resolution());
  record.Set(kFmtVerticalResolution, image.Resolution());
  const auto& table = image.ColorTable();
  // The document's table is three runs of 256 bytes, red, green and blue: the green value of index
  // 10 is byte 266.
  std::memcpy(record.Bytes(kFmtRedTable), table.data(), 256);
  std::memcpy(record.Bytes(kFmtGreenTable), table.data() + 256, 256);
  std::memcpy(record.Bytes(kFmtBlueTable), table.data() + 512, 256);
}

// Takes the tile grid from the first target channel and leaves the fields alone when there is
// none. Run skips this for a read, whose image does not exist yet; Continue calls it once the
// image is made.
void DescribeTiles(View record, TImageDocument& image) {
  ChannelPlanes planes;
  image.GetTargetChannelRefs(planes);
  if (CountChannelPlanes(planes) == 0 || !planes[0]) return;
  const TTiledPlane& plane = *planes[0];
  record.Set(kFmtTileHeight, plane.TileHeight());
  record.Set(kFmtTileWidth, plane.TileWidth());
  record.Set(kFmtTileTop, plane.Bounds().top);
  record.Set(kFmtTileLeft, plane.Bounds().left);
}

// One selector sequence of a module on a document.
class FormatPlugInCall {
 public:
  FormatPlugInCall(TFormatPluginFormat& format, TImageDocument& image, TFileObject* file, int16_t base)
      : format_(format), module_(*format.Module()), image_(image), file_(file), base_(base) {}
  virtual ~FormatPlugInCall() = default;

  View Record() { return block_.view(); }

  // Prepare is sent outside the failure frame, so a failure there ends the sequence without
  // finish. From start on, finish is sent in either case: its failures are raised after a normal
  // end, but ignored after a failed one so that they do not replace the first failure. A write
  // sends 13, 14, 15 for each turn, then 16.
  void Run() {
    PlugInRefreshGuard refresh;
    PlugInCallContext context(module_);
    View record = Record();
    SetUpRecord(record, block_.spec(), &image_, file_);
    if (base_ != kFormatReadBase) {
      DescribeDocument(record, image_);
      DescribeTiles(record, image_);
    }
    BeforeSequence();
    const int32_t free = VMStoreFreeBytes();
    // Offers fifteen sixteenths of the free bytes, 1500 of 1600. Prepare may change the figure,
    // and the reserve is made from what the record holds afterwards.
    record.Set(kFmtMaxData, free - free / 16);
    Call(base_ + 0, true);
    TVMReserve reserve(int32_t(record.Get(kFmtMaxData)));
    FailureFrame frame;
    bool normal = frame.Try([&] {
      {
        AdvanceStateRecord advance(&FormatPlugInCall::Advance, this);
        // While a read is starting there is no image to store into, so Advance refuses with an
        // error code. The other sequences work on an existing document and may transfer from start
        // on.
        active_ = base_ != kFormatReadBase;
        Call(base_ + 1, true);
        AfterStart();
        active_ = true;
        while (Continue()) {
        }
      }
    });
    active_ = false;
    if (normal) {
      Call(base_ + 3, true);
    } else {
      IgnoreFailure([&] { Call(base_ + 3, false); });
    }
    frame.Pop();
  }

 protected:
  virtual void BeforeSequence() {}
  virtual void AfterStart() {}
  virtual bool Continue() = 0;

  // One selector: the open data file's handle at 32 and the kept revert
  // handle at 908 for the call's length.
  void Call(int16_t selector, bool raise) {
    View record = Record();
    const int64_t reference = record.Get(kFmtDataFile);
    if (file_ != nullptr)
      record.Set(kFmtDataFile, int64_t(reinterpret_cast<uintptr_t>(GetOpenTableHandle(file_->DataReference()))));
    record.Set(kFmtRevertHandle, int64_t(reinterpret_cast<uintptr_t>(format_.RevertHandle())));
    FailureFrame frame;
    if (!frame.Try([&] { module_.CallEntry(selector, block_.bytes.data(), raise); })) {
      // The failure alert names the module.
      CountedString name;
      module_.GetName(name);
      SetAlertParameters(&AlertParameter(0), &AlertParameter(1), &AlertParameter(2), &name);
    }
    // Done after a failure too, so the format also learns of a handle the module replaced or gave
    // up before it failed.
    format_.SetRevertHandle(record.Pointer<MemoryHandleRecord>(kFmtRevertHandle));
    record.Set(kFmtDataFile, reference);
    frame.Pop();
  }

  // The transfer the record asks for; its result code.
  ErrorCode Transfer(bool reading) {
    View record = Record();
    uint8_t* data = record.Pointer<uint8_t>(kFmtData);
    // No data pointer means that no transfer is asked for, which counts as success.
    if (data == nullptr) return 0;
    const int16_t first = int16_t(record.Get(kFmtFirstPlane));
    const int16_t last = int16_t(record.Get(kFmtLastPlane));
    // Both ends of the range are included: first 2 and last 2 move one plane.
    if (first < 0 || last >= 26 || last < first) return kFormatHostError;
    // A rectangle that leaves the image is refused, in the module's
    // coordinates (rows and columns exchanged while transposed).
    const LongPoint size = image_.BoundsRef().Size();
    const bool transposed = record.Get(kFmtTranspose) == 1;
    // For an image 300 wide and 200 high, a transposed request has 300 rows and 200 columns, so a
    // right edge of 300 is refused although it fits untransposed. An empty rectangle, top equal to
    // bottom, passes.
    const int32_t rows = transposed ? size.h : size.v, columns = transposed ? size.v : size.h;
    const int32_t top = int32_t(record.Get(kFmtTop)), left = int32_t(record.Get(kFmtLeft));
    const int32_t bottom = int32_t(record.Get(kFmtBottom)), right = int32_t(record.Get(kFmtRight));
    if (top < 0 || left < 0 || bottom > rows || right > columns || top > bottom || left > right)
      return kFormatHostError;
    ErrorCode result = 0;
    FailureFrame frame;
    // Failures become a result code here because Advance returns the result to the module as an
    // error number; Continue raises it again where the sequence has to stop.
    if (!frame.Try([&] {
          ChannelPlanes planes;
          image_.GetTargetChannelRefs(planes);
          std::array<int16_t, kPlaneMapEntries> map{};
          for (int i = 0; i < kPlaneMapEntries; ++i)
            map[size_t(i)] = int16_t(record_io::Load(record.Bytes(kFmtPlaneMap) + 2 * i, 2));
          PlaneTransfer t;
          t.rect = {int32_t(record.Get(kFmtTop)), int32_t(record.Get(kFmtLeft)), int32_t(record.Get(kFmtBottom)),
                    int32_t(record.Get(kFmtRight))};
          t.planes = &planes;
          t.lowest = first;
          t.highest = last;
          t.map = map.data();
          t.data = data;
          t.steps = {int32_t(record.Get(kFmtRowBytes)), int32_t(record.Get(kFmtColumnBytes)),
                     int32_t(record.Get(kFmtPlaneBytes))};
          t.depth = image_.Depth();
          t.error = kFormatHostError;
          t.transposed = record.Get(kFmtTranspose) == 1;
          // The direction is the file's, not the image's: reading a file writes the module's
          // buffer into the planes, and the other sequences fill the buffer from the planes.
          if (reading) {
            WriteBufferToPlanes(t);
          } else {
            t.padding = kPadLeave;
            ReadPlanesIntoBuffer(t);
          }
        })) {
      // A failure without a code is reported as a cancel, so that 0 keeps meaning that nothing
      // failed.
      result = frame.Error() != 0 ? frame.Error() : kUserCancelled;
      frame.Catch();
    }
    frame.Pop();
    return result;
  }

  TFormatPluginFormat& format_;
  PlugInModule& module_;
  TImageDocument& image_;
  TFileObject* file_;
  int16_t base_;
  // One record serves the whole sequence: what the module leaves at one selector is there at the
  // next, and EstimateSize reads its figures after Run has returned.
  FormatRecordBlock block_;
  bool active_ = false;

 private:
  // Called by the module from inside a selector, with the pointer given to the advance record as
  // self. It serves the request now in the record, so a module can move many rectangles within one
  // start or continue.
  static int16_t Advance(void* self) {
    auto* call = static_cast<FormatPlugInCall*>(self);
    if (!call->active_) return kFormatHostError;
    return call->Transfer(call->base_ == kFormatReadBase);
  }
};

// Reads a document: the first turn creates the image from the description that start left in the
// record, and each turn then sends continue and stores the pixels it delivered.
class FormatPlugInReadCall final : public FormatPlugInCall {
 public:
  using FormatPlugInCall::FormatPlugInCall;

 private:
  bool Continue() override {
    View record = Record();
    if (!imageCreated_) {
      imageCreated_ = true;
      const int16_t mode = int16_t(record.Get(kFmtMode));
      // The description comes from the module, so it is checked before an image is made from it:
      // an accepted mode, sides above 0, a depth of 1, 8 or 16, and 1 to 24 planes.
      if (mode < 0 || mode > 9 || mode == kModeCMYK || mode == kModeMultichannel || mode == kModeDuotone ||
          mode == kModeLab)
        RaiseFailure(kFormatHostError);
      // Taken as unsigned, so a side of 40000 does not turn into -25536.
      int32_t height = uint16_t(record.Get(kFmtHeight));
      int32_t width = uint16_t(record.Get(kFmtWidth));
      // A transposing module gives the size in its own coordinates: height 200 and width 300 make
      // an image 300 high and 200 wide.
      if (record.Get(kFmtTranspose) == 1) std::swap(height, width);
      const int16_t depth = int16_t(record.Get(kFmtDepth));
      const int16_t planes = int16_t(record.Get(kFmtPlanes));
      if (height <= 0 || width <= 0 || (depth != 1 && depth != 8 && depth != 16) || planes <= 0 || planes > 24)
        RaiseFailure(kFormatHostError);
      // The image takes one resolution, the record's vertical one.
      image_.InitializeImage(height, width, ImageMode(mode), depth, int32_t(record.Get(kFmtVerticalResolution)),
                             planes, true);
      auto& table = image_.ColorTable();
      std::memcpy(table.data(), record.Bytes(kFmtRedTable), 256);
      std::memcpy(table.data() + 256, record.Bytes(kFmtGreenTable), 256);
      std::memcpy(table.data() + 512, record.Bytes(kFmtBlueTable), 256);
      DescribeTiles(record, image_);
      // Start may have left pixels too. They could not be stored before the image existed, and the
      // first continue may replace the request, so they are moved in between. Only a cancel ends
      // the read here; other result codes are not raised.
      if (PendingTransferMeetsImage(planes, height, width)) {
        const ErrorCode result = Transfer(true);
        if (result == kUserCancelled) RaiseFailure(result);
      }
    }
    PollEventsAndCheckCancel(true);
    Call(base_ + 2, true);
    // The resources may come with a continue as well as with start, so each turn looks for them.
    TakeImageResources();
    if (record.Pointer<uint8_t>(kFmtData) == nullptr) return false;
    const ErrorCode result = Transfer(true);
    if (result != 0) RaiseFailure(result);
    return true;
  }

  // Asks whether the pending rectangle overlaps the image and its planes exist. Transfer is
  // stricter: with 200 rows, top 190 and bottom 210 pass here and are refused there. Height and
  // width are the image's own, already exchanged by Continue, so a transposed request exchanges
  // them back.
  bool PendingTransferMeetsImage(int16_t planes, int32_t height, int32_t width) {
    View record = Record();
    if (record.Pointer<uint8_t>(kFmtData) == nullptr) return false;
    const int32_t top = int16_t(record.Get(kFmtTop)), left = int16_t(record.Get(kFmtLeft));
    const int32_t bottom = int16_t(record.Get(kFmtBottom)), right = int16_t(record.Get(kFmtRight));
    const int16_t first = int16_t(record.Get(kFmtFirstPlane)), last = int16_t(record.Get(kFmtLastPlane));
    const bool transposed = record.Get(kFmtTranspose) == 1;
    const int32_t rows = transposed ? width : height, columns = transposed ? height : width;
    return top < bottom && left < right && top < rows && bottom > 0 && left < columns && right > 0 && first >= 0 &&
           last < planes && last >= first;
  }

  void AfterStart() override { TakeImageResources(); }

  // The image-resource blocks the module handed back, read once; a damaged
  // handle is ignored.
  void TakeImageResources() {
    View record = Record();
    auto* handle = record.Pointer<MemoryHandleRecord>(kFmtImageResources);
    // Without a handle the flag stays clear, so a later selector can still deliver one.
    if (resourcesHandled_ || handle == nullptr || !format_.ResourcesInline()) return;
    // Set before reading, so that a handle that fails is not tried again at the next turn.
    resourcesHandled_ = true;
    IgnoreFailure([&] {
      std::unique_ptr<TStreamReader> reader(NewHandleReadStream(handle));
      auto size = reinterpret_cast<handle_suite::GetSize>(HandleSuite().Procedure(3));
      format_.ReadImageResources(*reader, size(handle));
      format_.ApplyImageResourcesOnce();
    });
  }

  bool imageCreated_ = false;
  bool resourcesHandled_ = false;
};

// Serves the options, estimate and write sequences, which differ in the base selector, the file
// and the resources passed in. The resource handle is borrowed and not disposed here.
class FormatPlugInWriteCall final : public FormatPlugInCall {
 public:
  FormatPlugInWriteCall(TFormatPluginFormat& format, TImageDocument& image, TFileObject* file, int16_t base,
                        MemoryHandle resources, int32_t resourceSize)
      : FormatPlugInCall(format, image, file, base), resources_(resources), resourceSize_(resourceSize) {}

 private:
  void BeforeSequence() override {
    // Run calls this before prepare, so the module has the resources from its first selector on.
    Record().Set(kFmtImageResources, int64_t(reinterpret_cast<uintptr_t>(resources_)));
    Record().Set(kFmtImageResourceSize, resourceSize_);
  }
  bool Continue() override {
    View record = Record();
    // The order is the reverse of reading: start leaves the first request, the buffer is filled
    // for it, and continue then uses the pixels and sets the next request. If start leaves no data
    // pointer, continue is not sent at all.
    if (record.Pointer<uint8_t>(kFmtData) == nullptr) return false;
    const ErrorCode result = Transfer(false);
    if (result != 0) RaiseFailure(result);
    Call(base_ + 2, true);
    return record.Pointer<uint8_t>(kFmtData) != nullptr;
  }

  MemoryHandle resources_;
  int32_t resourceSize_;
};

// The 4-byte entries of a property, as extensions.
std::vector<TFileExtension> ExtensionsOf(const PlugInModule& module, FourCharCode key) {
  std::vector<TFileExtension> list;
  if (auto property = module.FindProperty(key, 0)) {
    // Only whole entries count: 10 bytes give two extensions and the last 2 bytes are passed over.
    for (size_t at = 0; at + 4 <= property->data.size(); at += 4) {
      TFileExtension extension;
      extension.SetFromCode(FourCharCode(ReadLittle32(property->data.data() + at)), true);
      list.push_back(extension);
    }
  }
  return list;
}

}  // namespace

TFormatPluginFormat::TFormatPluginFormat() { SetNameIndices(-1, -1); }

// Only the revert handle belongs to the format; the module is borrowed and has to outlive it.
TFormatPluginFormat::~TFormatPluginFormat() { DisposeSuiteHandle(revert_); }

// Does not dispose the old handle: Call has just shown it to the module, which may have kept,
// replaced or freed it, so the handle that comes back is the one to hold.
void TFormatPluginFormat::SetRevertHandle(MemoryHandleRecord* handle) { revert_ = handle; }

// False without a module or without the property. Bit 1 stands for inline resources, 2 for
// reading, 3 for writing, and 4 for writing only documents that already have this format.
bool TFormatPluginFormat::FormatFlag(int bit) const {
  if (module_ == nullptr) return false;
  bool set = false;
  return module_->GetPropertyBit(FourCC("fmtf"), 0, bit, set) && set;
}

void TFormatPluginFormat::Bind(PlugInModule* module) {
  // Set first, because FormatFlag below reads it. The module must not be null here.
  module_ = module;
  SetResourcesInline(FormatFlag(1));
  SetAuxiliaryFlag(module->SupportsMode(kModeDuotone, 8));
  FourCharCode type = kBlanks, creator = kBlanks;
  if (auto codes = module->FindProperty(FourCC("fmTC"), 0, 8)) {
    type = FourCharCode(ReadLittle32(codes->data.data()));
    creator = FourCharCode(ReadLittle32(codes->data.data() + 4));
  }
  SetFileType(type);
  SetCreator(creator);
}

void TFormatPluginFormat::GetName(CountedString& name) const {
  name = CountedString();
  if (module_ != nullptr) module_->GetName(name);
}

void TFormatPluginFormat::GetSecondName(CountedString& name) const {
  name = CountedString();
  if (module_ != nullptr) module_->GetCategory(name);
  if (name.IsEmpty()) GetName(name);
}

int16_t TFormatPluginFormat::GetSortRank() const { return module_ != nullptr ? module_->Priority() : 0; }
bool TFormatPluginFormat::CanRead() const { return FormatFlag(2); }

bool TFormatPluginFormat::AcceptsTypeAndCreator(FourCharCode type, FourCharCode creator) const {
  return module_ != nullptr && module_->MatchTypePair(FourCC("RdTy"), 0, type, creator);
}

bool TFormatPluginFormat::ListHolds(FourCharCode key, const TFileExtension& extension) const {
  if (module_ == nullptr) return false;
  for (const TFileExtension& e : ExtensionsOf(*module_, key))
    if (e == extension) return true;
  return false;
}

bool TFormatPluginFormat::AcceptsExtension(const TFileExtension& extension) const {
  return ListHolds(FourCC("RdEx"), extension);
}

bool TFormatPluginFormat::MayAcceptType(FourCharCode type, FourCharCode creator) const {
  return module_ != nullptr && module_->MatchTypePair(FourCC("fftT"), 0, type, creator);
}

bool TFormatPluginFormat::HasExtension(const TFileExtension& extension) const {
  return ListHolds(FourCC("fftE"), extension);
}

// Counts in the order GetExtension numbers them, RdEx entries before fftE entries; an extension in
// both lists counts twice.
int16_t TFormatPluginFormat::CountExtensions() const {
  if (module_ == nullptr) return 0;
  return int16_t(ExtensionsOf(*module_, FourCC("RdEx")).size() + ExtensionsOf(*module_, FourCC("fftE")).size());
}

TFileExtension TFormatPluginFormat::GetExtension(int16_t index) const {
  if (module_ == nullptr) return TFileExtension();
  const auto read = ExtensionsOf(*module_, FourCC("RdEx"));
  const auto types = ExtensionsOf(*module_, FourCC("fftE"));
  // With 2 RdEx and 3 fftE entries, index 3 gives the second fftE entry (3 - 2 = 1). Indexes below
  // the RdEx count are already served, so the subtraction cannot wrap. An index out of range gets
  // the first extension there is.
  if (index >= 0 && size_t(index) < read.size()) return read[size_t(index)];
  if (index >= 0 && size_t(index) - read.size() < types.size()) return types[size_t(index) - read.size()];
  if (!read.empty()) return read[0];
  if (!types.empty()) return types[0];
  return TFileExtension();
}

// The content test hands the module the open data file's handle (at 32), so
// that it can read the file's first bytes.
bool TFormatPluginFormat::AcceptsContent(TFileObject& file) {
  if (module_ == nullptr) return false;
  FailIfErrorCode(file.OpenDataFile(1));
  PlugInCallContext context(*module_);
  FormatRecordBlock block;
  View record = block.view();
  SetUpRecord(record, block.spec(), nullptr, &file);
  record.Set(kFmtFileType, int32_t(file.GetFileType()));
  record.Set(kFmtDataFile, int64_t(reinterpret_cast<uintptr_t>(GetOpenTableHandle(file.DataReference()))));
  // One selector on its own, without prepare or finish. A refusal has to arrive as a raised
  // failure, since reaching the return means that the content is accepted.
  module_->CallEntry(kFormatContentTest, block.bytes.data(), true);
  return true;
}

bool TFormatPluginFormat::CanWrite() const { return FormatFlag(3) || FormatFlag(4); }

bool TFormatPluginFormat::CanWriteDocument(TBaseDocument* document, bool asDocument) {
  TImageDocument* image = ImageOf(document);
  if (module_ == nullptr || image == nullptr) return false;
  if (!module_->SupportsMode(image->Mode(), image->Depth())) return false;
  int32_t most = 0;
  const bool hasMost = [&] {
    auto p = module_->FindProperty(FourCC("mxch"), 0);
    // The property holds one 2-byte channel limit per mode: mode 3 uses bytes 6 and 7, so it needs
    // at least 8 bytes. A shorter or absent property sets no limit here.
    const size_t at = size_t(image->Mode()) * 2;
    if (!p || p->data.size() < at + 2) return false;
    most = ReadLittle16(p->data.data() + at);
    return true;
  }();
  // Layers and surplus channels rule a module out only when the file is to stand for the document
  // itself.
  if (asDocument && (!image->IsFlat() || (hasMost && most < image->ColorChannelCount()))) return false;
  if (auto size = module_->FindProperty(FourCC("mxsz"), 0, 4)) {
    const int32_t height = ReadLittle16(size->data.data()), width = ReadLittle16(size->data.data() + 2);
    if (height < image->BoundsRef().Size().v || width < image->BoundsRef().Size().h) return false;
  }
  if (FormatFlag(3)) return true;
  return FormatFlag(4) && image->FormatIndex() == GetRegistryIndex();
}

void TFormatPluginFormat::AskWriteOptions(TBaseDocument* document, TFileObject* file) {
  TImageDocument* image = ImageOf(document);
  if (image == nullptr || module_ == nullptr) return;
  FormatPlugInWriteCall call(*this, *image, file, kFormatOptionsBase, ResourceBuffer(), ResourceBufferSize());
  call.Run();
}

bool TFormatPluginFormat::IsSixteenBitModule() const { return module_ != nullptr && module_->IsSixteenBit(); }

// The smaller of the module's limit for the mode and the base count; a mode without an entry in
// the limit table gives 0.
int16_t TFormatPluginFormat::CountChannelsToWrite() {
  const int16_t base = TFileFormat::CountChannelsToWrite();
  TImageDocument* image = ImageOf(Document());
  if (module_ == nullptr || image == nullptr) return 0;
  auto p = module_->FindProperty(FourCC("mxch"), 0);
  const size_t at = size_t(image->Mode()) * 2;
  const int16_t most = (p && p->data.size() >= at + 2) ? ReadLittle16(p->data.data() + at) : int16_t(0);
  return std::min(most, base);
}

// The new format has no module until CopySettingsFrom binds one, which is why the methods test
// module_ for null.
std::unique_ptr<TFileFormat> TFormatPluginFormat::NewInstance() const {
  return std::make_unique<TFormatPluginFormat>();
}

void TFormatPluginFormat::CopySettingsFrom(const TFileFormat& other) {
  if (auto* source = dynamic_cast<const TFormatPluginFormat*>(&other)) {
    if (source->module_ != nullptr) Bind(source->module_);
    DisposeSuiteHandle(revert_);
    revert_ = CopySuiteHandle(source->revert_);
  }
  TFileFormat::CopySettingsFrom(other);
}

void TFormatPluginFormat::Read() {
  TImageDocument* image = ImageOf(Document());
  if (image == nullptr || module_ == nullptr) return;
  FormatPlugInReadCall call(*this, *image, File(), kFormatReadBase);
  call.Run();
}

void TFormatPluginFormat::EstimateSize() {
  TImageDocument* image = ImageOf(Document());
  if (image == nullptr || module_ == nullptr) return;
  // Runs without a file or a resource handle; the module only learns how many resource bytes would
  // go inline.
  FormatPlugInWriteCall call(*this, *image, nullptr, kFormatEstimateBase, nullptr, InlineResourceSize());
  call.Run();
  View record = call.Record();
  SetDataEstimates(int32_t(record.Get(kFmtMinDataBytes)), int32_t(record.Get(kFmtMaxDataBytes)));
  // Resource bytes the module will write beside the data, when it says so.
  const int32_t minimum = int32_t(record.Get(kFmtMinResourceBytes));
  const int32_t maximum = int32_t(record.Get(kFmtMaxResourceBytes));
  if (minimum > 0 || maximum > 0) AddResourceEstimate(kBlanks, minimum, maximum, 0);
}

void TFormatPluginFormat::Write() {
  TImageDocument* image = ImageOf(Document());
  if (image == nullptr || module_ == nullptr) return;
  FormatPlugInWriteCall call(*this, *image, File(), kFormatWriteBase, ResourceBuffer(), ResourceBufferSize());
  call.Run();
}

void RegisterFormatPlugIns(TFileFormatRegistry& registry) { RegisterFormatPlugIns(registry, ThePlugInList()); }

void RegisterFormatPlugIns(TFileFormatRegistry& registry, const PlugInList& list) {
  PlugInIterator modules(kFormatKind, list);
  while (PlugInModule* module = modules.Next()) {
    // A failure to open the module's file is ignored, and the format is registered all the same.
    if (module->FindProperty(FourCC("fftT"), 0, 4) || module->FindProperty(FourCC("fftE"), 0, 4))
      IgnoreFailure([&] { module->OpenFile(); });
    auto format = std::make_unique<TFormatPluginFormat>();
    format->Bind(module);
    registry.Insert(std::move(format));
  }
}

void InstallFormatKind() {
  SetPlugInModuleFactory(FourCC("8BIF"), []() -> std::unique_ptr<PlugInModule> {
    return std::make_unique<TFormatModule>();
  });
  // The name is overloaded; the parameter type of the registrar picks the version that takes only
  // the registry.
  SetFormatPlugInRegistrar(&RegisterFormatPlugIns);
}
