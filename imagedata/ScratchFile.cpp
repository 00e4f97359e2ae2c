/*
 * Keeps virtual-memory pages in up to two temporary files and moves single pages between them and
 * locked blocks. Pages are numbered from 1 in one run: the reserved pages, which lie in no file,
 * then the primary file, then the secondary. LocatePage turns a number into a file and offset,
 * relying on the page counts that growing and shrinking maintain. OpenScratch prepares the state
 * in gScratch, MakeScratchReady creates and sizes the files, and CloseScratch undoes both. Page
 * copies, immediate page transfers and size changes first wait for queued transfers, which share
 * the files and the compression buffer.
 */
#include "imagedata/ScratchFile.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "imagedata/PageCompression.h"
#include "imagedata/PageTable.h"
#include "imagedata/ScratchFileVolumes.h"
#include "imagedata/ScratchIO.h"
#include "imagedata/TransferQueue.h"
#include "pixels/CoreSuite.h"
#include "platform/kernel/Path.h"
#include "platform/kernel/TemporaryFiles.h"
#include "toolbox/Failure.h"
#include "toolbox/FileObject.h"
#include "toolbox/Folder.h"
#include "toolbox/StringList.h"
#include "toolbox/TempFile.h"
#include "toolbox/Ticks.h"

namespace {

// The top of a signed 32-bit value, used as the cap for file sizes, offsets and free-space
// figures.
constexpr int64_t kLargestFigure = 0x7FFFFFFF;

// One scratch file. The object can exist well before the file is created on disk, which is why
// Open() tests both. The page count is the size last set, and the changed flag means that a flush
// is due.
struct ScratchVolumeFile {
  std::unique_ptr<TFileObject> file;
  int32_t pages = 0;
  bool changed = false;

  bool Open() const { return file != nullptr && file->IsOpen(); }
};

struct ScratchGlobals {
  ScratchVolumeFile primary;
  ScratchVolumeFile secondary;
  int32_t reservedPages = 0;  // Q: pages ahead of the files (none here)
  int32_t pageSize = 16384;
  bool compression = false;
  std::vector<uint8_t> compressionBuffer;
  uint8_t* compressionData = nullptr;  // the buffer in use (may be a caller's)
  // Set once the files cover the page table. Until then, changes to the page limit touch the table
  // alone.
  bool ready = false;
};

ScratchGlobals gScratch;

// 1000 becomes 1511 & ~511 = 1024; 1024 stays as it is.
int32_t RoundTo512(int32_t count) { return (count + 511) & ~511; }

// The last row counts by its width, not by a full stride: 3 rows of width 100 at stride 128 use
// 100 + 2 x 128 = 356 bytes. A block without rows or width counts as one stride.
int32_t UsedSize(VMBlockId block, int16_t& rows, int32_t& width, int32_t& stride) {
  vm::BlockGeometry::Call(block, &rows, &width, &stride);
  return rows > 0 && width > 0 ? width + stride * (rows - 1) : stride;
}

// Sets a file's end to `pages` pages; sizes beyond what a 32-bit offset can
// address count as a full disk.
ErrorCode SetFilePages(ScratchVolumeFile& f, int64_t pages) {
  // Worked out in 64 bits so that it cannot wrap: with pages of 16,384 bytes, 131,072 pages make
  // 2^31, one byte too many. Answering as a full disk lets GrowScratchFiles go on to the secondary
  // file.
  const int64_t bytes = pages * gScratch.pageSize;
  if (bytes > kLargestFigure) return kDiskFullErr;
  return f.file->SetEOF(int32_t(std::max<int64_t>(bytes, 0)));
}

// Scratch files are named "~KQT", four digits and ".tmp".
constexpr const char* kScratchPrefix = "~KQT";
constexpr const char* kScratchSuffix = ".tmp";

void CreateAndOpen(ScratchVolumeFile& f, MessageNumber message) {
  // The file is this run's own temporary file, so that the next start
  // removes it when this run is killed; a name taken since it was chosen
  // gives way to another.
  const std::string chosen = f.file->GetSpec().name;
  ErrorCode error = f.file->CreateTemporary([&](int attempt) {
    // The first attempt keeps the chosen name. Later ones make a new name, or fall back on the
    // chosen one when none can be made.
    if (attempt == 0 || chosen.empty()) return chosen;
    return MakeTemporaryName(kScratchPrefix, chosen[0]).value_or(chosen);
  });
  if (error == 0) {
    // Marked before opening, so that CloseAndDelete removes the file even if Open fails.
    f.file->SetCreated(true);
    error = f.file->Open();
  }
  if (error != 0) RaiseFailure(error, message);
  f.pages = 0;
  f.changed = true;
}

// The file object survives, so GrowScratchFiles can create the file again later; CloseScratch
// drops the object itself.
void CloseAndDelete(ScratchVolumeFile& f) {
  if (f.file == nullptr) return;
  // Taken before the close, after which IsOpen() can no longer tell that there was a file.
  const bool wasCreated = f.file->WasCreated() || f.file->IsOpen();
  ErrorCode error = f.file->IsOpen() ? f.file->CloseFileReportingFirstError() : 0;
  if (error == 0 && wasCreated) f.file->Delete();
  f.pages = 0;
  f.changed = false;
}

// Queued transfers use the files' positions: no file changes size under them.
void SettleTransfers() {
  if (OutstandingTransfers() > 0) WaitAllTransfers();
}

// Makes room for n pages in all, creating each file when it is first needed. The turns of the loop
// create the primary, size it and create the secondary if it falls short, then give the secondary
// the rest. It does nothing to the sizes when there is already room, and raises a failure when the
// space cannot be found.
void GrowScratchFiles(int32_t n) {
  ScratchGlobals& s = gScratch;
  SettleTransfers();
  const int32_t q = s.reservedPages;
  while (q + s.primary.pages + s.secondary.pages < n) {
    if (s.secondary.Open()) {
      // The secondary's whole new size, not an increase. It is opened after the primary has proved
      // too small, so the entire rest falls to it.
      const int32_t wanted = n - q - s.primary.pages;
      const ErrorCode error = SetFilePages(s.secondary, wanted);
      if (error == kDiskFullErr) RaiseFailure(kSecondaryScratchFullErr);
      if (error != 0) RaiseFailure(error);
      s.secondary.pages = wanted;
      s.secondary.changed = true;
    } else if (s.primary.Open()) {
      // The largest size the primary disk accepts, by halving.
      int32_t target = n - q;
      // The full size is tried first. A refusal lowers target to k - 1 and a success raises the
      // page count. With 100 wanted, none held and room for 60, k runs 100, 50, 75, 62, 56, 59,
      // 60, 61 and the loop ends with both figures at 60.
      int32_t k = target;
      do {
        const ErrorCode error = SetFilePages(s.primary, k);
        if (error == 0) {
          s.primary.pages = k;
          s.primary.changed = true;
        } else if (error == kDiskFullErr) {
          target = k - 1;
        } else {
          RaiseFailure(error);
        }
        // Rounding up keeps k above the pages already held; rounding down would retry the same
        // size for ever when the two differ by 1.
        k = (target + s.primary.pages + 1) / 2;
      } while (s.primary.pages < target);
      if (s.primary.pages < n - q) {
        // With no second volume the shortfall is final. The primary keeps the size it reached, and
        // the caller decides whether to shrink it.
        if (s.secondary.file == nullptr) RaiseFailure(kScratchFullErr);
        CreateAndOpen(s.secondary, MakeMessage(1001, 2));
      }
    } else {
      CreateAndOpen(s.primary, MakeMessage(1001, 1));
    }
  }
  FlushScratch();
}

// Gives up pages from the high end of the numbering. With none reserved, 60 primary and 40
// secondary pages, n = 80 cuts the secondary to 20, while n = 50 deletes it and cuts the primary
// to 50. At n = 0 an open primary stays open, with no pages.
void ShrinkScratchFiles(int32_t n) {
  ScratchGlobals& s = gScratch;
  SettleTransfers();
  const int32_t q = s.reservedPages;
  if (q + s.primary.pages < n) {
    if (q + s.primary.pages + s.secondary.pages > n && s.secondary.Open()) {
      s.secondary.pages = n - q - s.primary.pages;
      SetFilePages(s.secondary, s.secondary.pages);
      s.secondary.changed = true;
    }
  } else {
    if (s.secondary.Open()) CloseAndDelete(s.secondary);
    s.secondary.pages = 0;
    if (s.primary.pages > 0 && q + s.primary.pages > n && s.primary.Open()) {
      s.primary.pages = std::max(n - q, 0);
      SetFilePages(s.primary, s.primary.pages);
      s.primary.changed = true;
    }
  }
  FlushScratch();
}

// Prepares the object for a file in the volume's temporary folder. Creating the file is left to
// CreateAndOpen, when pages are first needed.
std::unique_ptr<TFileObject> NewScratchFileObject(int16_t volume, const std::string& name) {
  std::unique_ptr<TFileObject> file =
      NewOpenFileObject(FourCC("8BVM"), FourCC("8RUZ"), true, kResourceUnused, false, false);
  file->SetPermissions(3, 3);
  const SpecialFolder folder = FindSpecialFolder(volume, FourCC("temp"), true);
  file->SetTemporaryName(folder.folderRef, folder.folderId, name);
  // What killed runs left in that folder goes now.
  const std::string path = file->FullPath();
  // The path is cut after its last backslash, which leaves the folder.
  if (const std::optional<std::string> host = ProgramPathToHost(path.substr(0, path.find_last_of('\\') + 1)))
    RemoveAbandonedTemporaryFilesIn(*host, kScratchPrefix, kScratchSuffix);
  file->EnableAsyncIO();
  return file;
}

// A transfer of a page that lies in no file: the books are wrong.
void NoFile(int16_t, uint8_t*, uint8_t*, int32_t, int32_t) {
  core::ReportFatalVMFailure::Call(kEofErr, 1);
}

// Performs one request at once instead of queueing it, and turns an error code into a failure. A
// seek that fails is raised as kPositionErr, whatever its own code.
void Transfer(int16_t reference, uint8_t* data, int32_t position, int32_t count, bool write) {
  if (SeekOpenFile(reference, position) != 0) RaiseFailure(kPositionErr);
  WorkerRequest request;
  request.fileReference = reference;
  request.buffer = data;
  request.byteCount = count;
  request.mode = kImmediateTransferMode;
  request.position = position;
  const ErrorCode error = write ? PerformWriteRequest(request) : PerformReadRequest(request);
  if (error != 0) RaiseFailure(error);
}

// Keeps a block locked, and so its address usable, for the length of a transfer. It cannot be
// copied, since a copy would unlock the block a second time.
class LockedBlockMemory {
 public:
  explicit LockedBlockMemory(VMBlockId block)
      : block_(block), memory_(static_cast<uint8_t*>(vm::LockBlockMemory::Call(block))) {}
  ~LockedBlockMemory() { vm::UnlockBlockMemory::Call(block_); }
  LockedBlockMemory(const LockedBlockMemory&) = delete;
  LockedBlockMemory& operator=(const LockedBlockMemory&) = delete;
  uint8_t* Memory() const { return memory_; }

 private:
  VMBlockId block_;
  uint8_t* memory_;
};

// Sets the mode flag around a memory copy or an expansion. The end writes 0 and does not restore
// the earlier value, so a nested scope would end the outer one early.
class ModeFlagScope {
 public:
  ModeFlagScope() { core::SetModeFlag::Call(1); }
  ~ModeFlagScope() { core::SetModeFlag::Call(0); }
  ModeFlagScope(const ModeFlagScope&) = delete;
  ModeFlagScope& operator=(const ModeFlagScope&) = delete;
};

}  // namespace

// ---------------------------------------------------------------------------
// Start-up and shut-down

ErrorCode OpenScratch(int32_t pageSize, const std::string& primaryVolume,
                      const std::string& secondaryVolume) {
  InstallScratchFileRoutines();
  ErrorCode result = 0;
  FailureFrame frame;
  if (!frame.Try([&] {
        // Starts from a closed state: opening again drops the earlier files, buffers and page
        // table.
        CloseScratch();
        ScratchGlobals& s = gScratch;
        s.pageSize = pageSize;
        PropertyValue compress = 0;
        // On only when the property is found and is exactly 1.
        s.compression = core::QueryEngineProperty::Call(FourCC("8RUZ"), FourCC("vmcp"), &compress) &&
                        compress == 1;
        // Whole pages only; a remainder smaller than a page is left out. These take the page
        // numbers from 1 up, ahead of the files.
        s.reservedPages = vm::HostScratchBytes::Call() / pageSize;
        const std::string name = IndexedString(1005, 2) + std::to_string(GetTicks());

        const SpecialFolder system = FindSpecialFolder(0, FourCC("macs"));
        int16_t primary = system.folderRef;
        if (!primaryVolume.empty()) primary = FindScratchVolume(primaryVolume, true, primary);
        s.primary.file = NewScratchFileObject(primary, name);

        if (!secondaryVolume.empty()) {
          const int16_t secondary = FindScratchVolume(secondaryVolume, false, 0);
          // A second file on the primary's volume would add no space, so that choice counts as no
          // secondary.
          if (secondary != 0 && secondary != primary) {
            FailureFrame inner;
            // Failing to prepare the secondary is not an error for the caller: scratch goes on
            // with the primary alone.
            if (!inner.Try([&] { s.secondary.file = NewScratchFileObject(secondary, name); })) {
              s.secondary.file.reset();
              inner.Catch();
            }
            inner.Pop();
          }
        }

        const bool queued = s.primary.file->AsyncIO() == 1 ||
                            (s.secondary.file != nullptr && s.secondary.file->AsyncIO() == 1);
        // One buffer is a page plus a sixty-fourth: 16,640 bytes for a page of 16,384. If either
        // file works asynchronously there are two, and the first is also compressionData. That is
        // why immediate transfers must wait for the queue before they touch it.
        const size_t half = size_t(pageSize) + size_t(pageSize / 64);
        s.compressionBuffer.assign(queued ? 2 * half : half, 0);
        s.compressionData = s.compressionBuffer.data();
        SetTransferBuffers(queued ? s.compressionData : nullptr,
                           queued ? s.compressionData + half : nullptr);
      })) {
    result = frame.Error();
    frame.Catch();
  }
  frame.Pop();
  return result;
}

void CloseScratch() {
  ScratchGlobals& s = gScratch;
  // Comes first because queued transfers may still use the files and buffers released below. A
  // failure here is ignored so that closing goes through.
  IgnoreFailure([] { WaitAllTransfers(); });
  // Whatever a failed worker left: every slot goes back free.
  ResetTransferQueue();
  CloseAndDelete(s.primary);
  CloseAndDelete(s.secondary);
  s.primary.file.reset();
  s.secondary.file.reset();
  s.compressionBuffer.clear();
  s.compressionBuffer.shrink_to_fit();
  s.compressionData = nullptr;
  // The queue held pointers into the buffer just freed, so they are withdrawn.
  SetTransferBuffers(nullptr, nullptr);
  s.ready = false;
  ScratchPages().Clear();
  ResetScratchReservation();
}

// ---------------------------------------------------------------------------
// Readiness and the page limit

ErrorCode MakeScratchReady() {
  ScratchGlobals& s = gScratch;
  if (s.ready) return 0;
  ErrorCode result = 0;
  FailureFrame frame;
  if (!frame.Try([] {
        const ScratchPageTable& table = ScratchPages();
        // Both figures count: pages in use can lie above the limit once it has been lowered, and
        // the limit covers pages not yet used.
        GrowScratchFiles(std::max(table.HighestUsedPage(), table.Limit()));
      })) {
    result = frame.Error();
    frame.Catch();
    // Gives back whatever was grown before the failure, so that a later call starts afresh; ready
    // stays false.
    IgnoreFailure([] { ShrinkScratchFiles(0); });
  } else {
    s.ready = true;
  }
  frame.Pop();
  return result;
}

bool IsScratchReady() { return gScratch.ready; }

// The table grows first, then the files, and the limit is raised last, so a failure leaves the
// limit as it was and puts the table back to its old size. The error is returned, not raised.
ErrorCode GrowPageLimit(int32_t count) {
  ScratchPageTable& table = ScratchPages();
  const int32_t limit = table.Limit() + count;
  const int32_t oldSize = table.Size();
  ErrorCode result = 0;
  FailureFrame frame;
  if (!frame.Try([&] {
        if (table.Size() < limit) table.Resize(limit);
        if (gScratch.ready) GrowScratchFiles(std::max(table.HighestUsedPage(), limit));
      })) {
    result = frame.Error();
    frame.Catch();
    IgnoreFailure([&] { table.Resize(oldSize); });
  } else {
    table.SetLimit(limit);
  }
  frame.Pop();
  return result;
}

void ShrinkPageLimit(int32_t count) {
  // Lowers the figure alone; the table and the files keep their size until TrimPageTable runs.
  ScratchPages().SetLimit(ScratchPages().Limit() - count);
}

void TrimPageTable() {
  ScratchPageTable& table = ScratchPages();
  // Cuts no further than the highest page in use, even when the limit is lower.
  const int32_t t = std::max(table.HighestUsedPage(), table.Limit());
  if (gScratch.ready) ShrinkScratchFiles(t);
  table.Resize(t);
}

void CompactPages(bool compact) {
  ScratchPageTable& table = ScratchPages();
  if (compact) {
    // i looks for a free page from the bottom and j for a used one from the top; each find moves
    // page j down to i. It stops when they meet or j is down to the limit. With size 6, limit 3
    // and pages 1, 4 and 6 in use, 6 moves to 2 and 4 to 3.
    int32_t i = 1;
    int32_t j = table.Size();
    while (i < j && table.Limit() < j) {
      if (table.At(i).owner != 0) {
        ++i;
      } else if (table.At(j).owner == 0) {
        --j;
      } else {
        core::PollLongOperation::Call();
        // The data moves before the entry does, because the copy needs the stored length that page
        // j's entry holds until it is freed. Before the files are ready there is no data on disk
        // to move.
        if (gScratch.ready) vm::CopyPage::Call(j, i);
        table.At(i) = table.At(j);
        table.Free(j);
        // The owner must learn the new number, or it would go on looking for its data at page j.
        vm::SetBlockDiskPage::Call(table.At(i).owner, i);
      }
    }
  }
  vm::TrimPageTable::Call();
}

void CopyPage(int32_t from, int32_t to) {
  WaitAllTransfers();
  // A compressed page has a negative length. Its bytes are copied in the form they have, so just
  // the magnitude matters, and 0 means there is nothing to copy.
  const int32_t length = std::abs(GetScratchPageStored(from));
  if (length == 0) return;
  uint8_t* buffer = gScratch.compressionData;
  int16_t reference = 0;
  bool asynchronous = false;
  int32_t offset = 0;
  LocatePage(from, reference, asynchronous, offset);
  if (reference == 0) vm::ReadNoFile::Call(reference, buffer, nullptr, offset, length);
  else vm::ReadScratch::Call(reference, buffer, nullptr, offset, length);
  // Looked up after the read, since the same variables serve both pages.
  LocatePage(to, reference, asynchronous, offset);
  if (reference == 0) vm::WriteNoFile::Call(reference, buffer, nullptr, offset, length);
  else vm::WriteScratch::Call(reference, buffer, nullptr, offset, length);
}

void FlushScratch() {
  ScratchGlobals& s = gScratch;
  // While the files first grow, ready is still false; the changed flags are what let that flush
  // through.
  if (!s.ready && !s.primary.changed && !s.secondary.changed) return;
  for (ScratchVolumeFile* f : {&s.primary, &s.secondary}) {
    if (f->changed && f->Open()) f->file->Flush();
    f->changed = false;
  }
}

// ---------------------------------------------------------------------------
// Pages

int32_t AllocatePageAfter(VMBlockId owner, int32_t hint, int32_t count) {
  return ScratchPages().AllocateAfter(owner, hint, count);
}

int32_t AllocatePage(VMBlockId owner) { return ScratchPages().AllocateAfter(owner, 0, 1); }

// Here and in the accessors below, a page number the table does not hold is ignored.
// GetScratchPageStored answers 0 for it, as for a page with nothing stored.
void FreePage(int32_t page) {
  if (ScratchPages().Valid(page)) ScratchPages().Free(page);
}

void ClearPageData(int32_t page) {
  if (ScratchPages().Valid(page)) ScratchPages().At(page).stored = 0;
}

void SetScratchPageStored(int32_t page, int32_t length) {
  if (ScratchPages().Valid(page)) ScratchPages().At(page).stored = length;
}

int32_t GetScratchPageStored(int32_t page) {
  return ScratchPages().Valid(page) ? ScratchPages().At(page).stored : 0;
}

void SetPageOwner(VMBlockId owner, int32_t page) {
  if (ScratchPages().Valid(page)) ScratchPages().At(page).owner = owner;
}

// Reference 0 means that the page lies in no open file, and callers then use the no-file routines.
// With 2 reserved and 10 primary pages, page 12 is the primary's last, at 9 page sizes, and page
// 13 is the secondary's first, at offset 0.
void LocatePage(int32_t page, int16_t& fileReference, bool& asynchronous, int32_t& offset) {
  const ScratchGlobals& s = gScratch;
  const int64_t p = page;
  const int64_t q = s.reservedPages;
  fileReference = 0;
  asynchronous = false;
  const ScratchVolumeFile* f = nullptr;
  int64_t at = p - 1;
  if (p <= q) {
    f = nullptr;
  } else if (p - q <= s.primary.pages) {
    f = &s.primary;
    at = p - q - 1;
  } else {
    f = &s.secondary;
    at = p - q - s.primary.pages - 1;
  }
  // The product is 64-bit and clamped, so a page number out of range cannot wrap into a false
  // offset.
  offset = int32_t(std::clamp<int64_t>(at * s.pageSize, 0, kLargestFigure));
  if (f != nullptr && f->Open()) {
    fileReference = f->file->DataReference();
    asynchronous = f->file->AsyncIO() == 1;
  }
}

// ---------------------------------------------------------------------------
// Immediate transfers

void WriteScratch(int16_t fileReference, uint8_t* data, uint8_t* bounce, int32_t position,
                  int32_t count) {
  // Whole 512-byte units are written. Without a bounce buffer the zero padding goes into the
  // caller's own memory, which must have room for it.
  const int32_t rounded = RoundTo512(count);
  uint8_t* source = data;
  if (bounce != nullptr) {
    ModeFlagScope flag;
    std::memcpy(bounce, data, size_t(count));
    source = bounce;
  }
  // The bytes after the data are zeros, never what was in memory before.
  std::memset(source + count, 0, size_t(rounded - count));
  Transfer(fileReference, source, position, rounded, true);
}

void ReadScratch(int16_t fileReference, uint8_t* data, uint8_t* bounce, int32_t position,
                 int32_t count) {
  const int32_t rounded = RoundTo512(count);
  Transfer(fileReference, bounce != nullptr ? bounce : data, position, rounded, false);
  // Only the bytes asked for reach the data; the rest of the last unit stays in the bounce buffer.
  if (bounce != nullptr) {
    ModeFlagScope flag;
    std::memcpy(data, bounce, size_t(count));
  }
}

void WritePageNow(ScratchBatchEntry& entry) {
  // The compression buffer is shared with the queue, so it must be idle before this page uses it.
  WaitAllTransfers();
  int16_t rows = 0;
  int32_t width = 0, stride = 0;
  const int32_t size = UsedSize(entry.block, rows, width, stride);
  LockedBlockMemory memory(entry.block);
  uint8_t* buffer = gScratch.compressionData;
  int32_t compressed = size;
  if (gScratch.compression) {
    // Compression runs over the used size in one go, including the gaps between rows when the
    // stride exceeds the width, so the rows are padded first.
    vm::PadRowsForCompression::Call(memory.Memory(), rows, width, stride);
    compressed = CompressedByteCount(vm::CompressWords::Call(memory.Memory(), buffer, size));
  }
  auto write = [&](uint8_t* data, uint8_t* bounce, int32_t count) {
    if (entry.fileReference == 0)
      vm::WriteNoFile::Call(entry.fileReference, data, bounce, entry.position, count);
    else
      vm::WriteScratch::Call(entry.fileReference, data, bounce, entry.position, count);
  };
  // Compressed data is kept when it saves at least a fifth: a size of 16,000 passes at 12,800
  // bytes (64,000 against 64,000) and fails at 12,801 (64,005). The margin also pays for the
  // expansion on reading.
  if (gScratch.compression && 4 * int64_t(size) >= 5 * int64_t(compressed)) {
    write(buffer, nullptr, compressed);
    // The sign records the form: negative for compressed bytes, positive for raw. ReadPageNow goes
    // by it.
    entry.stored = -compressed;
  } else {
    // Raw pages whose length is not a whole number of 512-byte units go
    // through the buffer, so the padding is zeros and not page memory.
    const bool bounce = vm::BlockNeedsBounce::Call(entry.block) || size % 512 != 0;
    write(memory.Memory(), bounce ? buffer : nullptr, size);
    entry.stored = size;
  }
}

void ReadPageNow(ScratchBatchEntry& entry) {
  WaitAllTransfers();
  int16_t rows = 0;
  int32_t width = 0, stride = 0;
  const int32_t size = UsedSize(entry.block, rows, width, stride);
  LockedBlockMemory memory(entry.block);
  uint8_t* buffer = gScratch.compressionData;
  auto read = [&](uint8_t* data, uint8_t* bounce, int32_t count) {
    if (entry.fileReference == 0)
      vm::ReadNoFile::Call(entry.fileReference, data, bounce, entry.position, count);
    else
      vm::ReadScratch::Call(entry.fileReference, data, bounce, entry.position, count);
  };
  // A raw page is read by the size its block has now, not by the stored count, so the geometry
  // must be the one it was written with.
  if (entry.stored > 0) {
    read(memory.Memory(), vm::BlockNeedsBounce::Call(entry.block) ? buffer : nullptr, size);
    return;
  }
  read(buffer, nullptr, -entry.stored);
  ModeFlagScope flag;
  // Data that does not expand counts as a read error, because the block then has no usable
  // contents.
  if (!ExpandWords(buffer, -entry.stored, memory.Memory(), size)) RaiseFailure(kIOErr);
}

// ---------------------------------------------------------------------------
// Free space

ErrorCode ScratchFreeBytes(int32_t& bytes) {
  // Summed as a double so that large disks do not overflow; the cap is applied once at the end. On
  // an error the caller's figure is left unset.
  double total = 0;
  for (const ScratchVolumeFile* f : {&gScratch.primary, &gScratch.secondary}) {
    if (f->file == nullptr) continue;
    int32_t sectorSize = 0, sectors = 0;
    if (ErrorCode error = f->file->GetSectorSize(sectorSize)) return error;
    if (ErrorCode error = f->file->GetFreeSectors(sectors)) return error;
    total += double(sectorSize) * double(sectors);
  }
  bytes = int32_t(std::min(total, double(kLargestFigure)));
  return 0;
}

// Goes by the volumes named, not by the files in gScratch, and counts the host's scratch bytes as
// well. The sum is kept within 0 and the 32-bit cap.
int32_t ScratchSpaceFree(const std::string& primaryVolume, const std::string& secondaryVolume) {
  int16_t primary = FindSpecialFolder(0, FourCC("macs")).folderRef;
  if (!primaryVolume.empty()) primary = FindScratchVolume(primaryVolume, true, primary);
  int16_t secondary = 0;
  if (!secondaryVolume.empty()) secondary = FindScratchVolume(secondaryVolume, false, 0);
  double total = ScratchVolumeFreeBytes(primary) + double(vm::HostScratchBytes::Call());
  if (secondary != 0) total += ScratchVolumeFreeBytes(secondary);
  return int32_t(std::clamp(total, 0.0, double(kLargestFigure)));
}

bool ScratchCompressionOn() { return gScratch.compression; }
int32_t ScratchPageSize() { return gScratch.pageSize; }
// Null after CloseScratch, and possibly a buffer other than the one OpenScratch allocated.
uint8_t* ScratchCompressionBuffer() { return gScratch.compressionData; }

ScratchFileState GetScratchFileState() {
  ScratchFileState state;
  const ScratchGlobals& s = gScratch;
  state.primaryPages = s.primary.pages;
  state.secondaryPages = s.secondary.pages;
  state.primaryOpen = s.primary.Open();
  state.secondaryOpen = s.secondary.Open();
  state.primaryAsynchronous = s.primary.file != nullptr && s.primary.file->AsyncIO() == 1;
  if (s.primary.file != nullptr) state.primaryPath = s.primary.file->FullPath();
  if (s.secondary.file != nullptr) state.secondaryPath = s.secondary.file->FullPath();
  return state;
}

// Splits a number into the high and low halves of a 64-bit value: 5,000,000,000 gives 1 and
// 705,032,704.
void DoubleToHighLow(double x, uint32_t out[2]) {
  // Written as a negated test so that NaN gives zeros too, along with 0 and negative numbers.
  if (!(x > 0)) {
    out[0] = out[1] = 0;
    return;
  }
  const double high = std::floor(x / 4294967296.0);
  // The caps keep the conversion in range, as converting a double too large for uint32_t is
  // undefined.
  out[0] = uint32_t(std::min(high, 4294967295.0));
  out[1] = uint32_t(std::min(x - high * 4294967296.0, 4294967295.0));
}

namespace scratch_file_detail {
void NoFileTransfer(int16_t reference, uint8_t* data, uint8_t* bounce, int32_t position,
                    int32_t count) {
  NoFile(reference, data, bounce, position, count);
}
// Swaps the pointer without taking ownership: the caller's buffer must outlive its use, and
// CloseScratch drops the pointer without freeing it.
void SetCompressionData(uint8_t* buffer) { gScratch.compressionData = buffer; }
}  // namespace scratch_file_detail
