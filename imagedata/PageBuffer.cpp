/*
 * Moves a page buffer through its states as it takes on a block, is changed, written, read and
 * given up. Load takes the contents over from the block's record or from the buffer that held it,
 * and Detach hands them back to the record. SetState is the common route for changes of state and
 * keeps the store's and the pool's counts and the store's lists in step. Pinned buffers stand
 * outside the state lists, while a separate ring in the pool orders buffers by last use. The value
 * field holds either the uniform byte or the slot of a running transfer, depending on the state.
 */
#include "imagedata/PageBuffer.h"

#include "imagedata/BlockTable.h"
#include "imagedata/BufferPool.h"
#include "imagedata/MemoryBudget.h"
#include "imagedata/PageStore.h"
#include "pixels/CoreSuite.h"
#include "pixels/MemorySuite.h"
#include "toolbox/Failure.h"

namespace {

int32_t gBuffersWithMemory = 0;

void EntryHook() {
  if (auto hook = core::RoutineEntryHook::Current()) hook();
}

}  // namespace

int32_t BuffersWithMemory() { return gBuffersWithMemory; }
void ForgetBuffersWithMemory(int32_t count) { gBuffersWithMemory -= count; }

// A head linked to itself is an empty ring, so appending and unlinking need no special case for
// the first or last element.
void PageBuffer::InitAsListHead() {
  *this = PageBuffer{};
  state = BufferState::kListHead;
  statePrev = stateNext = this;
  usePrev = useNext = this;
}

void PageBuffer::Init(TVMPageStore* owner) {
  *this = PageBuffer{};
  store = owner;
  // State, list and counts are set by hand, because SetState would first take one off the count of
  // a state this buffer was never counted in.
  state = BufferState::kNoMemory;
  AppendToStateList(owner->ListHead(BufferState::kNoMemory));
  owner->AddToCount(BufferState::kNoMemory, 1);
  owner->Pool().AddToCount(BufferState::kNoMemory, 1);
}

void PageBuffer::UnlinkFromStateList() {
  // Null links mean the buffer is in no list, so unlinking a second time does nothing.
  if (stateNext == nullptr) return;
  statePrev->stateNext = stateNext;
  stateNext->statePrev = statePrev;
  statePrev = stateNext = nullptr;
}

void PageBuffer::AppendToStateList(PageBuffer& head) {
  PageBuffer* last = head.statePrev;
  statePrev = last;
  stateNext = &head;
  last->stateNext = this;
  head.statePrev = this;
}

void PageBuffer::AttachMemory(MemoryKind kind, void* memory) {
  memoryKind = kind;
  if (kind == MemoryKind::kAddress) address = memory;
  else handle = static_cast<MemoryHandle>(memory);
  SetState(BufferState::kFree);
  ++gBuffersWithMemory;
}

void PageBuffer::ReleaseMemory() {
  // The store is called while the kind and the address still describe the memory to be given back.
  store->ReleaseBufferMemory(*this);
  memoryKind = MemoryKind::kNone;
  address = nullptr;
  SetState(BufferState::kNoMemory);
  --gBuffersWithMemory;
}

void PageBuffer::SetState(BufferState s) {
  if (s == state) return;
  store->AddToCount(state, -1);
  store->Pool().AddToCount(state, -1);
  // A pinned buffer changes only its state and the counts; the last Unpin puts it on the list of
  // whatever state it has by then.
  if (!IsPinned()) {
    UnlinkFromStateList();
    AppendToStateList(store->ListHead(s));
  }
  state = s;
  store->AddToCount(s, 1);
  store->Pool().AddToCount(s, 1);
  // Told last, when the state, the list and the counts already agree.
  if (s == BufferState::kFree) store->NoteFree(*this);
}

void* PageBuffer::Address() const {
  switch (memoryKind) {
    case MemoryKind::kAddress: return address;
    case MemoryKind::kHandle: return handle != nullptr ? HandleData<void>(handle) : nullptr;
    default: return nullptr;
  }
}

void PageBuffer::Pin() {
  if (pins++ == 0) UnlinkFromStateList();
}

void PageBuffer::Unpin() {
  EntryHook();
  if (pins == 0) return;
  if (--pins == 0) AppendToStateList(store->ListHead(state));
}

void PageBuffer::LockMemory() {
  // Each lock also takes a pin and each unlock drops one, so a buffer with locked memory stays off
  // the state lists. Only the first lock and the last unlock reach the handle.
  Pin();
  if (memoryLocks++ == 0 && memoryKind == MemoryKind::kHandle) LockMemoryHandle(handle);
}

void PageBuffer::UnlockMemory() {
  EntryHook();
  if (memoryLocks == 0) return;
  if (--memoryLocks == 0 && memoryKind == MemoryKind::kHandle) UnlockMemoryHandle(handle);
  Unpin();
}

void PageBuffer::LeaveUseRing() {
  if (useNext == nullptr) return;
  usePrev->useNext = useNext;
  useNext->usePrev = usePrev;
  usePrev = useNext = nullptr;
}

// The buffer goes to the end of the ring, just before the head, so the one after the head is the
// least recently used.
void PageBuffer::Touch() {
  LeaveUseRing();
  lastUse = store->Pool().NextUseStamp();
  PageBuffer& ring = store->Pool().UseRing();
  PageBuffer* last = ring.usePrev;
  usePrev = last;
  useNext = &ring;
  last->useNext = this;
  ring.usePrev = this;
}

void PageBuffer::Load(VMBlockId id, bool touch) {
  VMBlockRecord& record = GetVMBlockRecord(id);
  blockId = id;
  switch (record.state) {
    case BlockState::kResident: {
      PageBuffer& other = *record.buffer;
      // The other buffer is brought to rest first: no transfer is left running, and changed data
      // is sorted into dirty or uniform, so the switch below meets only settled states.
      other.CancelWrite();
      other.FinishRead();
      other.Examine();
      // The disk page moves across and is cleared in the other buffer, so that only one buffer
      // holds it.
      diskPage = other.diskPage;
      other.diskPage = 0;
      switch (other.state) {
        case BufferState::kEmpty: SetState(BufferState::kEmpty); break;
        case BufferState::kOnDisk: SetState(BufferState::kOnDisk); break;
        // Only the value is taken over. This buffer's own memory has not been filled, so the state
        // is kUniform even when the other's was kUniformFilled.
        case BufferState::kUniform:
        case BufferState::kUniformFilled:
          value = other.value;
          SetState(BufferState::kUniform);
          break;
        case BufferState::kClean:
        case BufferState::kDirty: {
          other.LockMemory();
          LockMemory();
          memo::CopyBytes::Call(static_cast<const uint8_t*>(other.Address()),
                                static_cast<uint8_t*>(Address()), VMPageSize());
          UnlockMemory();
          other.UnlockMemory();
          SetState(other.state);
          break;
        }
        default: VMReportFailure(-1, 0);
      }
      // With the block number cleared, Detach leaves the record alone, which is about to point to
      // this buffer, and only frees the other one.
      other.blockId = 0;
      other.SetState(BufferState::kEmpty);
      other.Detach();
      break;
    }
    case BlockState::kUniform:
      value = record.value;
      diskPage = record.diskPage;
      SetState(BufferState::kUniform);
      break;
    case BlockState::kEmpty:
      diskPage = record.diskPage;
      SetState(BufferState::kEmpty);
      break;
    case BlockState::kOnDisk:
      diskPage = record.diskPage;
      SetState(BufferState::kOnDisk);
      break;
    case BlockState::kNotInUse: VMReportFailure(-1, 0);
  }
  // While a block is resident its buffer holds the disk page and the record holds 0. This comes
  // after the switch, whose cases still read the record's old state and page.
  record.state = BlockState::kResident;
  record.buffer = this;
  record.diskPage = 0;
  if (touch) Touch();
}

void PageBuffer::Detach() {
  if (blockId != 0) {
    VMBlockRecord& record = GetVMBlockRecord(blockId);
    // The page goes back to the record after the switch, whatever state the block ends in.
    const int32_t page = diskPage;
    diskPage = 0;
    switch (state) {
      case BufferState::kEmpty:
        record.state = BlockState::kEmpty;
        break;
      case BufferState::kOnDisk:
      case BufferState::kClean:
        // Without a disk page there is nowhere to read the contents from later, so the block
        // becomes empty.
        record.state = page != 0 ? BlockState::kOnDisk : BlockState::kEmpty;
        break;
      case BufferState::kUniform:
      case BufferState::kUniformFilled:
        record.state = BlockState::kUniform;
        record.value = uint8_t(value);
        break;
      default:
        // Changed data and transfers in flight are never detached.
        VMReportFailure(-1, 0);
    }
    record.buffer = nullptr;
    record.diskPage = page;
  }
  blockId = 0;
  LeaveUseRing();
  SetState(BufferState::kFree);
}

int32_t PageBuffer::UsedSize() const {
  int16_t rows = 0;
  int32_t width = 0;
  int32_t stride = 0;
  GetVMBlockRecord(blockId).Geometry(rows, width, stride);
  if (rows <= 0 || width <= 0) return stride;
  // The last row counts only up to its width: 3 rows of 100 bytes at a stride of 128 use 100 + 2 x
  // 128 = 356 bytes.
  return width + stride * (rows - 1);
}

void PageBuffer::Examine() {
  // Only freshly changed data needs the scan, so repeated calls cost nothing until the next
  // MarkChanged.
  if (state != BufferState::kChanged) return;
  int16_t rows = 0;
  int32_t width = 0;
  int32_t stride = 0;
  GetVMBlockRecord(blockId).Geometry(rows, width, stride);
  LockMemory();
  const uint16_t answer = uint16_t(memo::UniformArea::Call(static_cast<const uint8_t*>(Address()),
                                                           rows, int16_t(width), stride));
  UnlockMemory();
  // The top bit of the answer means that the bytes differ; otherwise the answer is the value they
  // share. The memory already holds that value, hence kUniformFilled.
  if (answer & 0x8000) {
    SetState(BufferState::kDirty);
  } else {
    value = int16_t(answer);
    SetState(BufferState::kUniformFilled);
  }
}

void PageBuffer::FillUniform() {
  if (state != BufferState::kUniform) return;
  LockMemory();
  memo::FillBytes::Call(static_cast<uint8_t*>(Address()), UsedSize(), uint8_t(value));
  UnlockMemory();
  SetState(BufferState::kUniformFilled);
}

void PageBuffer::SetUniform(uint8_t uniformValue) {
  // Memory already filled with this value is kept, which saves filling it again.
  if (state == BufferState::kUniformFilled && value == uniformValue) return;
  Discard();
  // Set only after Discard, which may still need the transfer slot kept in the same field.
  value = uniformValue;
  SetState(BufferState::kUniform);
}

void PageBuffer::Discard() {
  // Both transfers must be over before the disk copy is cleared. The field diskPage keeps its
  // number, so the block does not lose its page.
  CancelWrite();
  FinishRead();
  DiscardDiskCopy();
}

void PageBuffer::DiscardDiskCopy() {
  if (diskPage != 0) vm::ClearPageData::Call(diskPage);
  SetState(BufferState::kEmpty);
}

void PageBuffer::MarkChanged() {
  // A write of the old contents still queued is withdrawn, one under way is
  // waited for: finishing later, it would mark the page clean over the change.
  CancelWrite();
  // The copy on disk no longer matches the memory. Whether the new contents are uniform is left to
  // Examine.
  if (diskPage != 0) vm::ClearPageData::Call(diskPage);
  SetState(BufferState::kChanged);
}

void PageBuffer::FinishWrite() {
  // In this state value is the transfer slot; in any other it means something else, hence the
  // test.
  if (state == BufferState::kWriting) vm::WaitTransfer::Call(value);
}

void PageBuffer::CancelWrite() {
  if (state == BufferState::kWriting) vm::CancelTransfer::Call(value);
}

void PageBuffer::FinishRead() {
  if (state == BufferState::kReading) vm::WaitTransferAgain::Call(value);
}

bool PageBuffer::AddToWriteBatch(bool urgent) {
  FinishWrite();
  // With no disk page there is nothing to queue, and this counts as success.
  if (diskPage == 0) return true;
  return vm::AddToWriteBatch::Call(blockId, urgent);
}

void PageBuffer::MarkWriting(int16_t slot) {
  value = slot;
  SetState(BufferState::kWriting);
}

void PageBuffer::MarkReading(int16_t slot) {
  value = slot;
  SetState(BufferState::kReading);
}

// Ends a read as well as a write: in both cases memory and disk page now match.
void PageBuffer::MarkTransferred(int32_t page) {
  diskPage = page;
  SetState(BufferState::kClean);
}

// The data never reached the disk, so the buffer is dirty again and still has to be written.
void PageBuffer::MarkWriteWithdrawn(int32_t page) {
  diskPage = page;
  SetState(BufferState::kDirty);
}

// The memory was not filled by the read, so the contents are still to be fetched from the page.
void PageBuffer::MarkReadWithdrawn(int32_t page) {
  diskPage = page;
  SetState(BufferState::kOnDisk);
}

// May change the state, since changed data is scanned first. A page that is still on disk or being
// read answers false without waiting.
bool PageBuffer::IsUniform() {
  Examine();
  return state == BufferState::kUniform || state == BufferState::kUniformFilled;
}
