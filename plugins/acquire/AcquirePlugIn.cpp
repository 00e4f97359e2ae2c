/*
 * Runs acquire modules and turns the pixels they deliver into new image documents. A menu choice
 * posts a TAcquireCommand, whose DoIt enters either AcquireRun, a conversation of several calls
 * over one shared record, or RunScannerAcquire, a single call that returns one block. AcquireRun
 * calls prepare, start, continue until no data comes, finish and finalize, some of them only under
 * conditions, and Transfer moves each block between module and document. Until a document is
 * complete the run owns it and frees it on failure. The current record is also reachable through a
 * file-level pointer, because AcquireSpaceProcedure takes no arguments.
 */
#include "plugins/acquire/AcquirePlugIn.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "framework/application/Application.h"
#include "framework/application/CommitAllCommands.h"
#include "framework/commands/Command.h"
#include "framework/documents/DocumentFileHandler.h"
#include "framework/documents/DocumentServices.h"
#include "framework/views/View.h"
#include "framework/views/Window.h"
#include "imagedata/MemoryBudget.h"
#include "imagedata/Reserve.h"
#include "imagedata/ScratchFile.h"
#include "imagedata/TiledPlane.h"
#include "imagedata/VMHousekeeping.h"
#include "imagedata/document/HSxDocument.h"
#include "imagedata/document/ImageDocument.h"
#include "operations/filters/KernelFilters.h"
#include "platform/kernel/GlobalMemory.h"
#include "platform/user/WindowManager.h"
#include "plugins/acquire/AcquireRecord.h"
#include "plugins/calls/PlugInCallContext.h"
#include "plugins/calls/PlugInRun.h"
#include "plugins/discovery/PlugInList.h"
#include "plugins/exchange/PlaneTransfer.h"
#include "plugins/host/HostRecord.h"
#include "plugins/host/HostSuites.h"
#include "plugins/host/PlugInSuitesUnit.h"
#include "plugins/menus/PlugInMenu.h"
#include "plugins/modules/PlugInKinds.h"
#include "appframe/AppFrameGlobals.h"
#include "toolbox/CursorState.h"
#include "toolbox/FileObject.h"
#include "toolbox/Progress.h"
#include "toolbox/ProgressPolling.h"
#include "imageviews/RasterView.h"

namespace {

using View = RecordView<std::size(kAcquireRecordFields)>;
using BlockView = RecordView<std::size(kScannerBlockFields)>;

// Resolutions are fixed-point with 16 fraction bits, so 72 is stored as 4718592.
constexpr int32_t kSeventyTwoDpi = 72 << 16;

// The record of the acquire in progress (the space procedure reads it).
uint8_t* gCurrentRecord = nullptr;
bool gAcquiring = false;
// Not owned. It is cleared when a run fails and when the unit terminates.
TImageDocument* gLastAcquired = nullptr;
GuidedWindowFlagQuery gGuidedWindowFlag = nullptr;

PlugInMenu& Menu() {
  static PlugInMenu menu;
  return menu;
}
TAcquireBehaviour* gBehaviour = nullptr;

// Holds back a sixteenth of the free store for the host: of 1600000 bytes, 1500000 are offered.
int32_t FreeVMLessASixteenth() {
  const int32_t free = VMStoreFreeBytes();
  return free - free / 16;
}

int32_t FreeScratchBytes() {
  int32_t bytes = 0;
  // A failed query counts as no space at all, so the module is not promised room that could not be
  // confirmed.
  if (ScratchFreeBytes(bytes) != 0) return 0;
  return bytes;
}

// A new document of the application for the acquire command, untitled,
// with one change.
TImageDocument* NewAcquireDocument() {
  if (gApplication == nullptr) RaiseFailure(kUnimplemented, 0);
  auto* document = dynamic_cast<TImageDocument*>(gApplication->MakeDocument(kAcquireCommand, nullptr));
  if (document == nullptr) RaiseFailure(kMemFullErr, 0);
  // Frees the document if naming it raises. It is unregistered just before the return, when the
  // caller becomes the owner.
  FailureCleanup freeIt([&] { document->Free(); });
  CountedString name;
  document->MakeUntitledName(name);
  document->SetName(name);
  document->SetChangeCount(1);
  freeIt.Unregister();
  return document;
}

// The image of a new acquire document: attributes checked (the error code
// when they are out of bounds), channels made and filled with white.
void InitializeAcquireImage(TImageDocument& document, int32_t height, int32_t width, ImageMode mode, int16_t depth,
                            int16_t planes, int32_t resolution) {
  // The attributes come first, since the channels allocated below take their size, depth and
  // number from them.
  document.SetImageAttributes({height, width}, mode, depth, planes, kAcquireHostError);
  // A resolution out of range is ignored rather than refused, and the document keeps the one it
  // had.
  if (resolution >= kMinResolution && resolution <= kMaxResolution) document.SetResolution(resolution);
  document.AllocateChannels(false, false);
  document.FillChannelsWithBackground(false);
}

TImageDocument* MakeAcquireDocument(ImageMode mode, int16_t depth, int32_t height, int32_t width,
                                    int32_t resolution) {
  TImageDocument* document = NewAcquireDocument();
  // A second guard is needed, as the one in NewAcquireDocument ended with that call and the image
  // set-up can still raise.
  FailureCleanup freeIt([&] { document->Free(); });
  InitializeAcquireImage(*document, height, width, mode, depth, 1, resolution);
  freeIt.Unregister();
  return document;
}

// The document's window, and the guided interface's look at it.
void OpenAcquiredDocument(TImageDocument& document) {
  document.MakeWindows(0);
  ConformOpenedDocument(&document, std::string());
}

void ShowAcquiredDocument(TImageDocument& document) { document.ShowDocument(false); }

void SetTileFields(View record, TImageDocument& document) {
  ChannelPlanes planes;
  document.GetTargetChannelRefs(planes);
  // The fields keep their former values when there is no first plane to ask.
  if (CountChannelPlanes(planes) == 0 || !planes[0]) return;
  // The first target plane stands for all of them, so the module gets one tile size and origin to
  // fit its blocks to.
  const TTiledPlane& plane = *planes[0];
  record.Set(kAcqTileHeight, plane.TileHeight());
  record.Set(kAcqTileWidth, plane.TileWidth());
  record.Set(kAcqTileTop, plane.Bounds().top);
  record.Set(kAcqTileLeft, plane.Bounds().left);
}

// One run of an '8BAM' module.
class AcquireRun {
 public:
  explicit AcquireRun(TAcquireModule& module) : module_(module) {}
  ~AcquireRun() {
    // The pointer is dropped only if it still names this run's record; a later run's record is
    // left in place.
    if (gCurrentRecord == bytes_.data()) gCurrentRecord = nullptr;
  }
  // The module and the space procedure hold the address of bytes_, so a run must stay where it was
  // built.
  AcquireRun(const AcquireRun&) = delete;
  AcquireRun& operator=(const AcquireRun&) = delete;

  // A view refers to the bytes without copying them, so views taken at different times see the
  // module's latest changes.
  View Record() { return View(kAcquireRecordLayout, bytes_.data()); }

  void Run() {
    FillRecord();
    View record = Record();
    // An offer rather than a fixed size: the module can change it during prepare, and the reserve
    // below takes whatever the record then says.
    record.Set(kAcqMaxData, FreeVMLessASixteenth());
    // Older modules get no prepare call and start straight from the offered size. Prepare lies
    // outside the frame, so if it raises, no document has been made and finalize is not called.
    if (module_.VersionAtLeast(3, 0)) {
      SetCursorFromRecord(kArrowCursorRecord);
      Call(kAcquirePrepare, true);
    }
    FailureFrame frame;
    // Holds back any failure until the finalize call and the window order below are done.
    frame.Try([&] {
      TVMReserve reserve(int32_t(record.Get(kAcqMaxData)));
      // Measured again because prepare and the reserve may both have changed the free space since
      // the record was filled.
      record.Set(kAcqFreeScratch, FreeScratchBytes());
      IntoNewDocument();
    });
    // Whatever happened: the module finalizes when it asked to, and the
    // program (or the new document's window) comes to the front.
    if (record.Get(kAcqWantsFinalize) != 0) Call(kAcquireFinalize, true);
    if (HWND frameWindow = GetFrameWindow()) BringWindowToTop(frameWindow);
    // Set only after a complete acquire, so a failed one leaves the program's frame window in
    // front.
    if (acquired_ != nullptr)
      if (TWindow* window = acquired_->FirstWindow()) window->Select();
    frame.Pop();
  }

 private:
  void FillRecord() {
    View record = Record();
    PlugInHostRecord host;
    uintptr_t abort = 0, progress = 0;
    // No document yet: nothing answers advance state, which gives -30000.
    SetUpHostRecord(kAcquireHostError, host, &abort, &progress, true);
    record.Set(kAcqAbort, int64_t(abort));
    record.Set(kAcqProgress, int64_t(progress));
    // Starting values for modules that say nothing about resolution. ContinueLoop later reads only
    // the vertical one.
    record.Set(kAcqHorizontalResolution, kSeventyTwoDpi);
    record.Set(kAcqVerticalResolution, kSeventyTwoDpi);
    record.Set(kAcqHostSignature, int64_t(host.Word(kHostSignatureWord)));
    record.Set(kAcqHostProcedure, int64_t(host.Word(kHostProcedureWord)));
    record.Set(kAcqBufferSuite, int64_t(host.Word(kBufferSuiteWord)));
    record.Set(kAcqPseudoResourceSuite, int64_t(host.Word(kPseudoResourceSuiteWord)));
    record.Set(kAcqHandleSuite, int64_t(host.Word(kHandleSuiteWord)));
    record.Set(kAcqProcessEvent, int64_t(host.Word(kProcessEventWord)));
    record.Set(kAcqDisplayPixels, int64_t(host.Word(kDisplayPixelsWord)));
    record.Set(kAcqAdvanceState, int64_t(host.Word(kAdvanceStateWord)));
    record.Set(kAcqColourServices, int64_t(host.Word(kColourServicesWord)));
    record.Set(kAcqImageServices, int64_t(host.Word(kImageServicesSuiteWord)));
    record.Set(kAcqPropertySuite, int64_t(host.Word(kPropertySuiteWord)));
    record.Set(kAcqPlatformData, int64_t(reinterpret_cast<uintptr_t>(PlatformData())));
    record.Set(kAcqHostModes, kAcquireHostModes);
    // Begins as the identity, plane 0 to 0, 1 to 1 and so on, in two-byte entries. A module that
    // wants another order overwrites it.
    for (int i = 0; i < kPlaneMapEntries; ++i) record_io::Store(record.Bytes(kAcqPlaneMap) + 2 * i, uint64_t(i), 2);
    record.Set(kAcqCanTranspose, 1);
    record.Set(kAcqFreeScratch, FreeScratchBytes());
    record.Set(kAcqSpaceProcedure, int64_t(AddressOf(&AcquireSpaceProcedure)));
    // From here the space procedure can answer, including during prepare.
    gCurrentRecord = bytes_.data();
    record.Set(kAcqCanReadBack, 1);
    record.Set(kAcqCanFinalize, 1);
    // A new image counts as changed unless the module clears this before finish returns.
    record.Set(kAcqDirty, 1);
  }

  // With raise set, a module's error becomes a failure here; without it the caller goes on.
  void Call(int16_t selector, bool raise) { module_.CallEntry(selector, bytes_.data(), raise); }

  void IntoNewDocument() {
    View record = Record();
    // Made outside the frame: if this raises, there is no document for the failure branch to free.
    TImageDocument* document = NewAcquireDocument();
    gAcquiring = true;
    // Lets the host's services find the new document during the calls. It is cleared below on
    // success and failure alike, before the document could be used as a stale target.
    SetPlugInTargetDocument(document);
    FailureFrame frame;
    if (!frame.Try([&] {
          PlugInRefreshGuard refresh;
          SetCursorFromRecord(kArrowCursorRecord);
          // A start that fails goes straight to the outer branch, without a finish call.
          Call(kAcquireStart, true);
          bool success = true;
          // The inner frame exists so that a module which started is always told to finish, even
          // after the loop failed or was cancelled.
          FailureFrame loop;
          if (!loop.Try([&] {
                PollEventsAndCheckCancel(true);
                // Lives only for the loop, so the progress display is gone before finish is
                // called.
                TProgressTask task(TProgressTask::PlugInModule{&module_});
                ContinueLoop(*document);
              }))
            success = false;
          if (success)
            Call(kAcquireFinish, true);
          else
            IgnoreFailure([&] { Call(kAcquireFinish, false); });
          // Popped before the naming and the window, which are meant for a loop that succeeded.
          loop.Pop();

          const uint8_t* name = record.Bytes(kAcqFileName);
          // The name is a counted string: byte 0 holds the length and the text starts at byte 1,
          // so at most 255 characters fit the 256 bytes. Length 0 keeps the untitled name.
          const CountedString fileName = CountedString::FromBytes(std::span(name, 256), 1, name[0]);
          if (!fileName.IsEmpty()) {
            document->SetName(fileName);
            gAcquiring = false;
            // The reference serves only as a yes or no; the file itself is described by the name.
            if (record.Get(kAcqFileReference) != 0) GiveFileToDocument(*document, fileName);
          }
          document->SetChangeCount(record.Get(kAcqDirty) != 0 ? 1 : 0);
          // Converted before the window is made, so the views are built on the final mode.
          ConvertHSxDocumentToRGB(*document);
          OpenAcquiredDocument(*document);
        })) {
      // Cleared before the document is freed, so a late Transfer finds null and does nothing.
      document_ = nullptr;
      document->Free();
      document = nullptr;
      gLastAcquired = nullptr;
    }
    SetPlugInTargetDocument(nullptr);
    // The frame is no longer armed once a failure has gone through it.
    if (!frame.Armed()) {
      const ErrorCode error = frame.Error();
      const bool finalizing = record.Get(kAcqWantsFinalize) != 0;
      // Memory shortage ends here in every case. For a module that finalizes, cancelling and codes
      // of 0 or more end here too; that includes the 0 ContinueLoop raises after it has shown the
      // error itself. Other negative errors stay uncaught.
      frame.Catch(error == kMemFullErr || (finalizing && (error >= 0 || error == kUserCancelled)));
    }
    frame.Pop();
    if (document != nullptr) {
      // Shown only once the frame is popped, so a failure while showing does not reach the branch
      // that frees the document.
      ShowAcquiredDocument(*document);
      gLastAcquired = document;
      acquired_ = document;
    }
  }

  // The file the module names (by its reference) belongs to the document.
  static void GiveFileToDocument(TImageDocument& document, const CountedString& name) {
    TDocumentFileHandler* handler = document.GetFileHandler();
    // A document without a file handler simply stays without a file.
    if (handler == nullptr || gApplication == nullptr) return;
    std::unique_ptr<TFileObject> file(gApplication->NewFileObject(kAcquireCommand));
    if (file == nullptr) RaiseFailure(kMemFullErr, 0);
    // No folder is given and the reference is 0, so only the name identifies the file.
    file->SetSpec(FileSpec{kNoFolder, 0, name.ToString()});
    // The smart pointer covers a failure in SetSpec; from the release on, the handler has the
    // file.
    handler->SetFileObject(file.release());
  }

  void ContinueLoop(TImageDocument& document) {
    View record = Record();
    // Read after start, which is where the module describes its image. CMYK, multichannel, duotone
    // and Lab are refused along with values outside the range.
    const int16_t mode = int16_t(record.Get(kAcqMode));
    if (mode < 0 || mode > kAcquireRGB48Mode || mode == kModeCMYK || mode == kModeMultichannel ||
        mode == kModeDuotone || mode == kModeLab)
      RaiseFailure(kAcquireHostError);
    // Read as unsigned, so sizes above 32767 do not turn negative; the image attributes decide
    // whether they are allowed. A transposed module gives its own rows and columns, which are
    // exchanged for the document: 300 by 200 becomes 200 by 300.
    int32_t height = uint16_t(record.Get(kAcqHeight)), width = uint16_t(record.Get(kAcqWidth));
    if (record.Get(kAcqTranspose) == 1) std::swap(height, width);
    ImageMode documentMode = ImageMode(mode);
    // The two 16-bit modes exist only in the record. The document gets the plain mode, and its
    // depth comes from the depth field.
    if (mode == kAcquireGrey16Mode) documentMode = kModeGrayscale;
    if (mode == kAcquireRGB48Mode) documentMode = kModeRGB;
    FailureFrame frame;
    if (!frame.Try([&] {
          InitializeAcquireImage(document, height, width, documentMode, int16_t(record.Get(kAcqDepth)),
                                 int16_t(record.Get(kAcqPlanes)), int32_t(record.Get(kAcqVerticalResolution)));
        })) {
      // A module that finalizes goes on after the failure: it is shown now.
      const ErrorCode error = frame.Error();
      // Cancelling is left out because the user needs no message about it. Non-negative codes are
      // not shown either.
      if (error < 0 && error != kUserCancelled && record.Get(kAcqWantsFinalize) != 0) {
        if (gApplication != nullptr) gApplication->ShowError(error, frame.Message());
        frame.Catch();
        frame.Pop();
        // Raises with code 0 to leave the loop without a second message. IntoNewDocument catches
        // that code for a finalizing module.
        RaiseFailure(kNoErr, 0);
      }
    }
    frame.Pop();
    // Copied in every mode, as the document's table always has room for them: red at 0, green at
    // 256, blue at 512.
    auto& table = document.ColorTable();
    std::memcpy(table.data(), record.Bytes(kAcqRedTable), 256);
    std::memcpy(table.data() + 256, record.Bytes(kAcqGreenTable), 256);
    std::memcpy(table.data() + 512, record.Bytes(kAcqBlueTable), 256);
    // The planes exist only now, after the image was set up, and the module needs the tile size
    // before its first continue call.
    SetTileFields(record, document);
    document_ = &document;
    // Lets the module hand over blocks from within a continue call: the host calls back into
    // Advance with this run. It lasts as long as the loop does.
    AdvanceStateRecord advance(&AcquireRun::Advance, this);
    for (;;) {
      PollEventsAndCheckCancel(true);
      Call(kAcquireContinue, true);
      // A null data pointer after a continue call is the module's sign that the image is complete.
      if (record.Pointer<uint8_t>(kAcqData) == nullptr) break;
      // Transfer returns its error as a code, which is raised again here to reach the finish call
      // and the clean-up.
      if (const ErrorCode result = Transfer(); result != 0) RaiseFailure(result);
    }
    document_ = nullptr;
  }

  // A plain function with the run as its argument, as AdvanceStateRecord takes no member function.
  // The module receives the result as a number.
  static int16_t Advance(void* self) { return static_cast<AcquireRun*>(self)->Transfer(); }

  // The rectangle and planes the record names, out of the module's block
  // into the document's planes, or back into the block when the module
  // wants to read them back.
  ErrorCode Transfer() {
    View record = Record();
    uint8_t* data = record.Pointer<uint8_t>(kAcqData);
    // With no block, or with no document receiving pixels, there is nothing to move, and that
    // counts as success.
    if (data == nullptr || document_ == nullptr) return 0;
    ErrorCode result = 0;
    FailureFrame frame;
    // Failures stop at this frame and become a return value, because the module may be the caller,
    // through Advance.
    if (!frame.Try([&] {
          const int16_t first = int16_t(record.Get(kAcqFirstPlane)), last = int16_t(record.Get(kAcqLastPlane));
          // Both ends are included, so one block can carry planes 0 to 25 at most and must carry
          // at least one.
          if (first < 0 || last > 25 || last < first) RaiseFailure(kAcquireHostError);
          // A rectangle that leaves the image is refused, in the module's
          // coordinates (rows and columns exchanged while transposed).
          const bool transposed = record.Get(kAcqTranspose) == 1;
          const LongPoint size = document_->BoundsRef().Size();
          // For a document of 200 rows and 300 columns, a transposed module may name rows up to
          // 300 and columns up to 200.
          const int32_t rows = transposed ? size.h : size.v, columns = transposed ? size.v : size.h;
          const LongRect rect{int32_t(record.Get(kAcqTop)), int32_t(record.Get(kAcqLeft)),
                              int32_t(record.Get(kAcqBottom)), int32_t(record.Get(kAcqRight))};
          // Top equal to bottom, or left equal to right, passes: an empty rectangle is not an
          // error.
          if (rect.top < 0 || rect.left < 0 || rect.bottom > rows || rect.right > columns || rect.top > rect.bottom ||
              rect.left > rect.right)
            RaiseFailure(kAcquireHostError);
          ChannelPlanes planes;
          // Fetched for each block, so no plane references are kept between calls to the module.
          document_->GetTargetChannelRefs(planes);
          // Read anew each time, since the module may change the order of planes from block to
          // block.
          std::array<int16_t, kPlaneMapEntries> map{};
          for (int i = 0; i < kPlaneMapEntries; ++i)
            map[size_t(i)] = int16_t(record_io::Load(record.Bytes(kAcqPlaneMap) + 2 * i, 2));
          PlaneTransfer t;
          t.rect = rect;
          t.planes = &planes;
          t.lowest = first;
          t.highest = last;
          t.map = map.data();
          t.data = data;
          // The distances in bytes between rows, columns and planes. They are the module's choice,
          // so interleaved and planar blocks take the same path.
          t.steps = {int32_t(record.Get(kAcqRowBytes)), int32_t(record.Get(kAcqColumnBytes)),
                     int32_t(record.Get(kAcqPlaneBytes))};
          t.depth = document_->Depth();
          t.error = kAcquireHostError;
          t.transposed = transposed;
          // The direction is read for each block, so a module can mix delivering pixels with
          // asking for them back.
          if (record.Get(kAcqWantsReadBack) != 0) {
            t.padding = kPadLeave;
            ReadPlanesIntoBuffer(t);
          } else {
            WriteBufferToPlanes(t);
          }
        })) {
      // A failure with code 0 would look like success to the caller, so it is reported as a cancel
      // instead.
      result = frame.Error() != 0 ? frame.Error() : kUserCancelled;
      frame.Catch();
    }
    frame.Pop();
    // Blocks of modules before interface 3.0 are the host's to free; the
    // record forgets the freed block, so that a module that hands nothing
    // new ends the loop instead of handing it again.
    if (!module_.VersionAtLeast(3, 0)) {
      // Reached after a failed transfer as well, so the block is freed once whatever the outcome.
      // It uses the pointer read at the start of the call.
      GlobalFree(data);
      record.Set(kAcqData, 0);
    }
    return result;
  }

  TAcquireModule& module_;
  // Zeroed, so fields the host does not fill, the data pointer among them, start as 0. The
  // alignment suits the 64-bit values in the record.
  alignas(8) std::array<uint8_t, kAcquireRecordLayout.size> bytes_{};
  // Null outside ContinueLoop's loop, which is how Transfer knows that no pixels are expected.
  TImageDocument* document_ = nullptr;  // while its pixels arrive
  // Used only to bring the new window forward; the run does not free it.
  TImageDocument* acquired_ = nullptr;
};

// A single-call scanner: grey (8 bits, inverted) or bitmap.
void RunScannerAcquire(TAcquireModule& module, bool grey) {
  // The amount is kept because a block larger than the reserve is refused further down.
  const int32_t reserved = FreeVMLessASixteenth();
  TVMReserve reserve(reserved);
  alignas(8) std::array<uint8_t, kScannerBlockLayout.size> bytes{};
  const BlockView block(kScannerBlockLayout, bytes.data());
  block.Set(kScanHorizontalResolution, kSeventyTwoDpi);
  block.Set(kScanVerticalResolution, kSeventyTwoDpi);
  // The module is given the address of this pointer rather than of the block, hence a variable of
  // its own.
  uint8_t* blockAddress = bytes.data();
  // Reads the pointer when called, not when defined, so it frees what the module left. Zeroing the
  // field makes a second call harmless.
  auto releaseData = [&] {
    if (void* data = block.Pointer<void>(kScanData)) GlobalFree(data);
    block.Set(kScanData, 0);
  };
  // Declared outside the frame, so the failure branch can free a document that was made before the
  // error.
  TImageDocument* document = nullptr;
  FailureFrame frame;
  if (!frame.Try([&] {
        SetCursorFromRecord(kArrowCursorRecord);
        FailureFrame call;
        if (!call.Try([&] { module.CallEntry(kScannerAcquire, &blockAddress, true); })) {
          // The module's own error is replaced by code 0, the same quiet ending as a module that
          // returns no data.
          call.Catch();
          call.Pop();
          RaiseFailure(kNoErr, 0);
        }
        call.Pop();
        auto* data = block.Pointer<uint8_t>(kScanData);
        if (data == nullptr) RaiseFailure(kNoErr, 0);

        TProgressTask task(TProgressTask::PlugInModule{&module});
        PollEventsAndCheckCancel(true);
        // The top bit of a grey block's row bytes is not part of the length: 0x8200 means 512
        // bytes. Bitmaps use all 16 bits.
        const int32_t rowBytes = grey ? (uint16_t(block.Get(kScanRowBytes)) & 0x7FFF) : uint16_t(block.Get(kScanRowBytes));
        const int32_t top = int16_t(block.Get(kScanTop)), left = int16_t(block.Get(kScanLeft));
        const int32_t rows = int16_t(block.Get(kScanBottom)), columns = int16_t(block.Get(kScanRight));
        // Negative rows count as none, which gives size 0 and ends quietly below. The 64-bit
        // product cannot overflow.
        const int64_t size = int64_t(std::max(rows, 0)) * rowBytes;
        if (size == 0) RaiseFailure(kNoErr, 0);
        if (size > reserved) RaiseFailure(kMemFullErr, 0);
        // The bounds must start at 0, 0, which is why bottom and right can serve directly as the
        // numbers of rows and columns.
        if (top != 0 || left != 0 || (grey && block.Get(kScanPixelSize) != 8)) RaiseFailure(kAcquireHostError);
        // The rows the bounds describe must lie inside the block the module
        // allocated.
        const int64_t rowLength = grey ? columns : (int64_t(columns) + 7) / 8;
        if (columns <= 0 || rowLength > rowBytes || size > int64_t(GlobalSize(data))) RaiseFailure(kAcquireHostError);

        // Only grey scanners report a resolution that is used; bitmaps are taken as 72 dots per
        // inch.
        const int32_t resolution = grey ? int32_t(block.Get(kScanVerticalResolution)) : kSeventyTwoDpi;
        document = MakeAcquireDocument(grey ? kModeGrayscale : kModeBitmap, grey ? 8 : 1, rows, columns, resolution);
        if (grey) {
          // Grey scanners hand over ink: 255 is black.
          uint8_t invert[256];
          FillInversionTable(invert);
          for (int32_t r = 0; r < rows; ++r) {
            uint8_t* row = data + int64_t(r) * rowBytes;
            // Inverted in the module's own block, which is freed afterwards anyway, so no copy is
            // needed. It must happen before the transfer below.
            for (int32_t c = 0; c < columns; ++c) row[c] = invert[row[c]];
          }
        }
        ChannelPlanes planes;
        document->GetTargetChannelRefs(planes);
        PlaneTransfer t;
        t.rect = {0, 0, rows, columns};
        t.planes = &planes;
        t.data = data;
        // Samples lie one byte apart, and with a single plane the plane step is never needed. The
        // remaining fields of the transfer keep their defaults.
        t.steps = {rowBytes, 1, 0};
        t.depth = grey ? 8 : 1;
        t.error = kAcquireHostError;
        WriteBufferToPlanes(t);
        OpenAcquiredDocument(*document);
      })) {
    // Covers failures after the document was made, in the transfer or the window. Before that
    // point it is still null.
    if (document != nullptr) document->Free();
    document = nullptr;
  }
  // Whatever happened, the module's block is let go.
  releaseData();
  frame.Pop();
  // Runs after the block is released and the frame popped, so it concerns only a document that was
  // completed.
  if (document != nullptr) ShowAcquiredDocument(*document);
}

class TAcquirePlugInModule final : public TAcquireModule {
 public:
  // Modules of this class go through the record with its several calls; the two scanner classes
  // below need just one.
  void Acquire() override { RunAcquirePlugIn(*this); }
};
class TGreyScannerModule final : public TAcquireModule {
 public:
  void Acquire() override { RunGreyScannerAcquire(*this); }
};
class TBitmapScannerModule final : public TAcquireModule {
 public:
  void Acquire() override { RunBitmapScannerAcquire(*this); }
};

class TAcquireCommand final : public TTargetedCommand {
 public:
  explicit TAcquireCommand(TAcquireModule* module) : module_(module) {}
  void DoIt() override {
    // Both guards last for the whole acquire and end in reverse order, the call context before the
    // refresh guard.
    PlugInRefreshGuard refresh;
    PlugInCallContext context(*module_);
    module_->Acquire();
  }

 private:
  TAcquireModule* module_;
};

}  // namespace

void RunAcquirePlugIn(TAcquireModule& module) {
  // The run lives on the stack, and its destructor clears the current record even when Run raises.
  AcquireRun run(module);
  run.Run();
}

void RunGreyScannerAcquire(TAcquireModule& module) { RunScannerAcquire(module, true); }
void RunBitmapScannerAcquire(TAcquireModule& module) { RunScannerAcquire(module, false); }

int32_t AcquireSpaceProcedure() {
  // Gives -1 both when no acquire is in progress and when the module has not yet filled in a
  // usable size.
  if (gCurrentRecord == nullptr) return -1;
  const View record(kAcquireRecordLayout, gCurrentRecord);
  // Read as signed 16-bit numbers, so a stored 40000 comes out negative and gives -1.
  const int32_t rows = int16_t(record.Get(kAcqHeight)), columns = int16_t(record.Get(kAcqWidth));
  const int32_t planes = int16_t(record.Get(kAcqPlanes)), depth = int16_t(record.Get(kAcqDepth));
  if (rows < 1 || rows > 30000 || columns < 1 || columns > 30000 || planes < 1 || planes > 26 ||
      (depth != 1 && depth != 8 && depth != 16))
    return -1;
  // Computed in floating point because the total can exceed 32 bits: 30000 by 30000 with 26 planes
  // is 23.4 billion samples. The result is capped at 2147483647 before it is narrowed.
  const double bytes = double(TileGeometryFor(rows, columns, int16_t(depth))) * planes;
  return int32_t(std::lround(std::min(bytes, 2147483647.0)));
}

void PostAcquireCommand(PlugInModule* module) {
  // The cast also gives null for a null module, so that and a module of another kind are both
  // ignored.
  auto* acquire = dynamic_cast<TAcquireModule*>(module);
  if (acquire == nullptr || gApplication == nullptr) return;
  NotifyAllDocumentsAndWindows();
  VMCleanUp(false);
  // Posting only queues the command; the module runs when the application performs it, so the
  // module must still exist then.
  auto* command = new TAcquireCommand(acquire);
  command->InitTargeted(kAcquireCommand, gApplication, false, true, nullptr);
  command->SetTargetObject(gApplication);
  gApplication->PostCommand(command);
}

TImageDocument* LastAcquiredDocument() { return gLastAcquired; }
bool AcquiringDocument() { return gAcquiring; }

void TAcquireBehaviour::HandleSetupMenus() {
  TAttachedHandler::HandleSetupMenus();
  // The items are enabled here only while no image view is active.
  if (ActiveImageView() != nullptr) return;
  // The query is optional; when none was set, the guided window cannot hold the menu back.
  if (gGuidedWindowFlag != nullptr && gGuidedWindowFlag()) return;
  Menu().EnableAll();
}

int32_t TAcquireBehaviour::HandleMenuCommand(CommandNumber command) {
  if (PlugInModule* module = Menu().ModuleForCommand(command)) {
    PostAcquireCommand(module);
    return 1;
  }
  // Commands that belong to no acquire module go on to the next handler.
  return TAttachedHandler::HandleMenuCommand(command);
}

AcquireUnit::AcquireUnit() : TInitTermPrefsUnit(FourCC("    "), 1, "acquire-plugins") {}

void AcquireUnit::Init() {
  TInitTermPrefsUnit::Init();
  // Init reads the plug-in list, so the modules must have been found by then.
  BuildMenuList(ThePlugInList());
  // Guards against running without an application and against attaching a second behaviour.
  if (gApplication != nullptr && gBehaviour == nullptr) {
    gBehaviour = new TAcquireBehaviour;
    gApplication->AttachHandler(gBehaviour);
  }
}

void AcquireUnit::Terminate() {
  if (gBehaviour != nullptr && gApplication != nullptr) {
    // Taken out of the application's chain before it is freed.
    gApplication->DetachHandler(gBehaviour);
    gBehaviour->Free();
  }
  gBehaviour = nullptr;
  // Empties the menu so that no item is left pointing to a module after the unit has ended.
  Menu().Init(false);
  gLastAcquired = nullptr;
  TInitTermPrefsUnit::Terminate();
}

void AcquireUnit::BuildMenuList(const PlugInList& list) {
  PlugInMenu& menu = Menu();
  // Cleared first, so building again does not add the modules twice.
  menu.Init(false);
  // All three kinds share one menu and one base command, so they must be added before the single
  // BuildMenu call.
  menu.AddModulesOfKind(kAcquireKind, list);
  menu.AddModulesOfKind(kSecondScannerKind, list);
  menu.AddModulesOfKind(kThirdScannerKind, list);
  menu.BuildMenu(kAcquireCommand, kAcquireMenuId, true);
}

const PlugInMenu& AcquireUnit::MenuList() const { return Menu(); }

AcquireUnit& TheAcquireUnit() {
  // Constructed at the first call, which InstallAcquireKinds makes during start-up.
  static AcquireUnit unit;
  return unit;
}

const PlugInMenu& AcquireMenuList() { return Menu(); }

void SetGuidedWindowFlagQuery(GuidedWindowFlagQuery query) { gGuidedWindowFlag = query; }

void InstallAcquireKinds() {
  // Each factory ties a module's type code to the class whose Acquire knows how to call it. A new
  // kind also needs a line in BuildMenuList to appear in the menu.
  SetPlugInModuleFactory(FourCC("8BAM"), []() -> std::unique_ptr<PlugInModule> {
    return std::make_unique<TAcquirePlugInModule>();
  });
  SetPlugInModuleFactory(FourCC("G8im"), []() -> std::unique_ptr<PlugInModule> {
    return std::make_unique<TGreyScannerModule>();
  });
  SetPlugInModuleFactory(FourCC("BWim"), []() -> std::unique_ptr<PlugInModule> {
    return std::make_unique<TBitmapScannerModule>();
  });
  // InstallPlugInHost touches the plug-in list unit before it calls this, so the list's unit is
  // constructed ahead of the one that reads it.
  TheAcquireUnit();
}
