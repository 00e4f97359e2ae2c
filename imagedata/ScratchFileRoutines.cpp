// The default routines of the 'vm  ' suite's back end, as cells.
#include <string>

#include "imagedata/PageCompression.h"
#include "imagedata/ScratchFile.h"
#include "imagedata/TileTable.h"
#include "imagedata/TransferQueue.h"
#include "imagedata/VMStartup.h"
#include "pixels/CoreSuite.h"
#include "toolbox/Failure.h"
#include "toolbox/BudgetedBlocks.h"

namespace scratch_file_detail {
// The last three are defined in ScratchFileBatch.cpp and no header shared with it declares them.
// Keep the parameter lists equal by hand: a difference makes a separate overload and shows up only
// when linking.
void NoFileTransfer(int16_t, uint8_t*, uint8_t*, int32_t, int32_t);
void SetCompressionData(uint8_t* buffer);
void SortBatch(ScratchBatchEntry** entries, int32_t count);
void WriteBatchEntries(ScratchBatchEntry** entries, int32_t count);
void ReadBatchEntries(ScratchBatchEntry** entries, int32_t count);
}  // namespace scratch_file_detail

namespace {

using namespace scratch_file_detail;

// Answers an empty region; both pointers are written unconditionally and must not be null.
void NoRegion(void** address, int32_t* size) {
  *address = nullptr;
  *size = 0;
}

// Starts from the empty answer, so each early return leaves a null address and size 0. A nonzero
// flag skips the host query altogether. The host's answer is taken as a memory handle, and its
// data address and logical size are passed on; nothing here disposes of it.
void HostMemoryBlock(int16_t flag, void** address, int32_t* size) {
  NoRegion(address, size);
  PropertyValue answer = 0;
  if (flag != 0 || !core::QueryEngineProperty::Call(FourCC("8RUZ"), FourCC("vmLB"), &answer) ||
      answer == 0)
    return;
  auto handle = reinterpret_cast<MemoryHandle>(answer);
  *address = HandleData<void>(handle);
  *size = GetHandleLogicalSize(handle);
}

// Only the page size depends on the budget; the second result is the same for every call.
void ChoosePageSizeCell(int32_t budget, int32_t* pageSize, int32_t* other) {
  *pageSize = ChoosePageSize(budget);
  *other = 32768;
}

// Unpacks the returned shape into three separate results, because the slot has no struct in its
// signature.
void TileGeometryCell(int32_t height, int32_t width, int16_t depth, int32_t pageBytes,
                      int16_t* rows, int16_t* columns, int16_t* rowBytes) {
  const TileShape shape = TileGeometry(height, width, depth, pageBytes);
  *rows = shape.rows;
  *columns = shape.columns;
  *rowBytes = shape.rowBytes;
}

// A failure is swallowed and the handle stays null, so callers must test for null instead of
// expecting an error to be raised.
MemoryHandle VMNewHandle(int32_t size) {
  MemoryHandle handle = nullptr;
  IgnoreFailure([&] { handle = NewBudgetedHandle(size); });
  return handle;
}

// Turns a raised failure into a returned code, 0 meaning success. The error is read from the frame
// before Catch, and Pop runs on both paths so that the frame is taken off whether or not the
// resize failed.
int16_t VMSetHandleSize(MemoryHandle handle, int32_t size) {
  ErrorCode error = 0;
  FailureFrame frame;
  if (!frame.Try([&] { SetBudgetedHandleSize(handle, size); })) {
    error = frame.Error();
    frame.Catch();
  }
  frame.Pop();
  return error;
}

// The slot returns nothing, so a failure while disposing is dropped here and the caller is not
// told.
void VMDisposeHandle(MemoryHandle handle) {
  IgnoreFailure([&] { DisposeBudgetedHandle(handle); });
}

int16_t ScratchFreeBytesCell(int32_t* bytes) { return ScratchFreeBytes(*bytes); }

// A null name becomes an empty string, because building a std::string from a null pointer is
// undefined. The second number is ignored.
int16_t OpenScratchCell(int32_t pageSize, int32_t, const char* primary, const char* secondary) {
  return OpenScratch(pageSize, primary != nullptr ? primary : "",
                     secondary != nullptr ? secondary : "");
}

int16_t MakeScratchReadyCell() { return MakeScratchReady(); }
// The first number in this cell and the next two belongs to the slot's signature and is ignored;
// only the second argument counts.
int16_t GrowPageLimitCell(int32_t, int32_t count) { return GrowPageLimit(count); }
void ShrinkPageLimitCell(int32_t, int32_t count) { ShrinkPageLimit(count); }
void CompactPagesCell(int32_t, bool compact) { CompactPages(compact); }
// LocatePage wants a bool reference while the slot carries a byte, hence the local. Only the
// asynchronous pointer may be null; the reference and offset are written through directly.
void LocatePageCell(int32_t page, int16_t* reference, uint8_t* asynchronous, int32_t* offset) {
  bool queued = false;
  LocatePage(page, *reference, queued, *offset);
  if (asynchronous != nullptr) *asynchronous = queued ? 1 : 0;
}
// The slots pass entries by pointer and the functions take references, so a null entry is not
// allowed here or in the two page cells below.
int CompareByPageCell(const ScratchBatchEntry* a, const ScratchBatchEntry* b) {
  return CompareByPage(*a, *b);
}
void WritePageNowCell(ScratchBatchEntry* entry) { WritePageNow(*entry); }
void ReadPageNowCell(ScratchBatchEntry* entry) { ReadPageNow(*entry); }
int32_t HostScratchBytes() { return 0; }
// The slot carries no compressed length, so an upper bound is computed from the output size. For
// 10 output bytes, (10 + 3) / 4 gives 3 words and the bound is 8 x 3 + 8 = 32 bytes.
void ExpandWordsCell(const uint8_t* compressed, uint8_t* out, int32_t bytes) {
  // Callers of the cell promise a complete form; it never needs more than
  // one header and one word per output word.
  ExpandWords(compressed, 8 * ((bytes + 3) / 4) + 8, out, bytes);
}
int32_t ScratchSpaceFreeCell(const char* primary, const char* secondary) {
  return ScratchSpaceFree(primary != nullptr ? primary : "", secondary != nullptr ? secondary : "");
}

}  // namespace

// Names after vm:: are slots, while the unqualified names are the functions put into them, even
// where both read alike. A function goes in directly when its signature fits the slot; otherwise
// one of the adapters above stands between. The batch code reaches its sorting, comparing and
// transfer steps through these cells, so they must be installed before a batch is run.
void InstallScratchFileRoutines() {
  vm::NoRegion::Install(&NoRegion);
  vm::HostMemoryBlock::Install(&HostMemoryBlock);
  vm::NoRegionToo::Install(&NoRegion);
  vm::ChoosePageSize::Install(&ChoosePageSizeCell);
  vm::TileGeometry::Install(&TileGeometryCell);
  vm::VMNewHandle::Install(&VMNewHandle);
  vm::VMSetHandleSize::Install(&VMSetHandleSize);
  vm::VMDisposeHandle::Install(&VMDisposeHandle);
  vm::ScratchFreeBytes::Install(&ScratchFreeBytesCell);
  vm::OpenScratch::Install(&OpenScratchCell);
  vm::CloseScratch::Install(&CloseScratch);
  vm::SetCompressionBuffer::Install(&SetCompressionData);
  vm::MakeScratchReady::Install(&MakeScratchReadyCell);
  vm::IsScratchReady::Install(&IsScratchReady);
  vm::GrowPageLimit::Install(&GrowPageLimitCell);
  vm::ShrinkPageLimit::Install(&ShrinkPageLimitCell);
  vm::CompactPages::Install(&CompactPagesCell);
  vm::CopyPage::Install(&CopyPage);
  vm::TrimPageTable::Install(&TrimPageTable);
  vm::FlushScratch::Install(&FlushScratch);
  vm::AllocatePageAfter::Install(&AllocatePageAfter);
  vm::AllocatePage::Install(&AllocatePage);
  vm::FreePage::Install(&FreePage);
  vm::ClearPageData::Install(&ClearPageData);
  vm::LocatePage::Install(&LocatePageCell);
  vm::SetPageStored::Install(&SetScratchPageStored);
  vm::GetPageStored::Install(&GetScratchPageStored);
  vm::BeginWriteBatch::Install(&BeginWriteBatch);
  vm::AddToWriteBatch::Install(&AddToWriteBatch);
  vm::RunWriteBatch::Install(&RunWriteBatch);
  vm::CancelTransfer::Install(&CancelTransfer);
  vm::WaitTransfer::Install(&WaitTransfer);
  vm::BeginReadBatch::Install(&BeginReadBatch);
  vm::AddToReadBatch::Install(&AddToReadBatch);
  vm::RunReadBatch::Install(&RunReadBatch);
  // Three wait slots hold the same function, but each is a cell of its own, so replacing one
  // leaves the other two as they are.
  vm::WaitTransferToo::Install(&WaitTransfer);
  vm::WaitTransferAgain::Install(&WaitTransfer);
  vm::WaitAllTransfers::Install(&WaitAllTransfers);
  vm::CompareByPage::Install(&CompareByPageCell);
  vm::SortBatch::Install(&SortBatch);
  vm::WriteBatchEntries::Install(&WriteBatchEntries);
  vm::ReadBatchEntries::Install(&ReadBatchEntries);
  vm::WritePageNow::Install(&WritePageNowCell);
  vm::ReadPageNow::Install(&ReadPageNowCell);
  vm::HostScratchBytes::Install(&HostScratchBytes);
  // One function serves both directions, since the write and read slots have the same signature.
  vm::WriteNoFile::Install(&NoFileTransfer);
  vm::ReadNoFile::Install(&NoFileTransfer);
  vm::WriteScratch::Install(&WriteScratch);
  vm::ReadScratch::Install(&ReadScratch);
  vm::CompressWords::Install(&CompressWords);
  vm::ExpandWords::Install(&ExpandWordsCell);
  vm::PadRowsForCompression::Install(&PadRowsForCompression);
  vm::SetPageOwner::Install(&SetPageOwner);
  vm::ScratchSpaceFree::Install(&ScratchSpaceFreeCell);
}
