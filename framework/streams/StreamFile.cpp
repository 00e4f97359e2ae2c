/*
 * Gives byte-stream access to an open file, either by direct calls or, when the file worker runs
 * at opening, through two chunk buffers that take turns. In read mode one buffer is consumed while
 * the other is filled ahead; in write mode one is filled while the other is written out. Requests
 * run at the file's current position, so queue order is file order, and the position may be moved
 * only when both have finished. The first transfer error is kept in sticky_ and raised later.
 */
#include "framework/streams/StreamFile.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "toolbox/Failure.h"
#include "toolbox/FileObject.h"
#include "toolbox/ResourceModules.h"

namespace {
constexpr int32_t kLargestChunk = 32768;
}

TFileStreamObject::~TFileStreamObject() {
  if (!block_) return;
  // The worker uses the requests and the block through plain pointers, so both transfers must end
  // before the memory goes.
  WaitAllQuietly();
  for (auto& request : requests_)
    if (request.done) CloseHandle(request.done);
}

void TFileStreamObject::Free() {
  try {
    Flush();
  } catch (...) {
    // The base Free runs even when the last output fails; the failure is then passed on.
    TBaseObject::Free();
    throw;
  }
  TBaseObject::Free();
}

void TFileStreamObject::OpenOn(TFileObject* file, int mode) {
  file_ = file;
  mode_ = mode;
  position_ = 0;
  sticky_ = 0;
  FailIfErrorCode(file->SetPosition(0));
  if (!FileStreamWorkerRunning()) return;

  int32_t sector = 0;
  FailIfErrorCode(file->GetSectorSize(sector));
  if (sector <= 0) sector = 512;
  // Keeps the chunk a whole number of sectors: 512 gives 64 * 512 = 32768, 3000 gives 10 * 3000 =
  // 30000. A sector above 16384 is itself the chunk.
  chunk_ = sector > kLargestChunk / 2 ? sector : (kLargestChunk / sector) * sector;
  block_.reset(new (std::nothrow) uint8_t[size_t(chunk_) * 2]);
  if (!block_) RaiseFailure(kMemFullErr, 0);
  HANDLE handle = GetOpenTableHandle(file->DataReference());
  for (int i = 0; i < 2; ++i) {
    FileWorkerRequest& request = requests_[i];
    request = FileWorkerRequest{};
    request.file = handle;
    request.buffer = BufferOf(i);
    request.requested = chunk_;
    request.write = mode == kWriteMode ? 1 : 0;
    // Created signalled, so waiting for a request that was never queued returns at once.
    request.done = CreateEvent(nullptr, TRUE, TRUE, nullptr);
  }
  current_ = 0;
  bufferFilePosition_ = 0;
  cursor_ = 0;
  dirtyOffset_ = 0;
  if (mode_ == kReadMode) {
    // Two submissions fill both buffers ahead and bring current_ back to 0, the buffer that holds
    // the file's start.
    Submit();
    Submit();
    ready_ = false;
    available_ = 0;
  } else {
    ready_ = true;
    available_ = chunk_;
  }
}

// Without a recorded error, running out of data counts as the end of the file.
void TFileStreamObject::RaiseSticky() { RaiseFailure(sticky_ != 0 ? sticky_ : kEofErr, 0); }

void TFileStreamObject::Submit() {
  if (sticky_ != 0) return;
  FileWorkerRequest& request = requests_[current_];
  if (mode_ == kWriteMode) {
    request.buffer = BufferOf(current_) + dirtyOffset_;
    // Sends only the bytes written since dirtyOffset_. With a chunk of 32768, 100 bytes written
    // from offset 232 leave 32436 available, and 32768 - 32436 - 232 = 100.
    request.requested = chunk_ - available_ - dirtyOffset_;
  } else {
    request.buffer = BufferOf(current_);
    request.requested = chunk_;
  }
  EnqueueFileRequest(&request);
  // The other buffer becomes current, but its own request may still be in flight; ready_ stays
  // false until Wait has seen it end.
  current_ ^= 1;
  ready_ = false;
  bufferFilePosition_ = position_;
  cursor_ = 0;
}

void TFileStreamObject::WaitRequest(int index) {
  FileWorkerRequest& request = requests_[index];
  WaitForSingleObject(request.done, INFINITE);
  if (sticky_ == 0) sticky_ = request.error;
}

void TFileStreamObject::Wait() {
  if (ready_) return;
  WaitRequest(current_);
  ready_ = true;
  cursor_ = 0;
  if (mode_ == kWriteMode) {
    if (sticky_ != 0) {
      // Stays not ready, so each later Wait raises the same error again.
      ready_ = false;
      RaiseSticky();
    }
    dirtyOffset_ = 0;
    available_ = chunk_;
  } else {
    // No raise here: a read error shows only when Read or SetPosition finds no bytes to give.
    available_ = requests_[current_].transferred;
  }
}

// Makes the current buffer stand for the chunk that holds the position (write mode).
void TFileStreamObject::StandFor(int32_t position) {
  int32_t offset = position % chunk_;
  bufferFilePosition_ = position - offset;
  // Position 33000 with a chunk of 32768 gives offset 232. The 232 bytes before it were never
  // loaded and must stay out of the write, and the chunks after this one start on a boundary
  // again.
  dirtyOffset_ = offset;
  available_ = chunk_ - offset;
  cursor_ = offset;
  ready_ = true;
  position_ = position;
}

void TFileStreamObject::WaitAllQuietly() {
  for (auto& request : requests_)
    if (request.done) WaitForSingleObject(request.done, INFINITE);
}

void TFileStreamObject::SetPosition(int32_t position) {
  if (position < 0) RaiseFailure(kPositionErr, 0);
  if (!block_) {
    FailIfErrorCode(file_->SetPosition(position));
    position_ = position;
    return;
  }
  if (mode_ == kWriteMode) {
    if (ready_) Submit();
    // Both writes must end before the file position moves, or they would land at the new place.
    WaitRequest(0);
    WaitRequest(1);
    if (sticky_ != 0) RaiseSticky();
    StandFor(position);
    FailIfErrorCode(file_->SetPosition(position));
    return;
  }
  int64_t start = bufferFilePosition_;
  // The two buffers cover two chunks from start. Outside them reading restarts at a chunk
  // boundary: with start 0 and a chunk of 32768, position 70000 restarts at 65536. The 64-bit sum
  // cannot overflow near the end of the int32_t range.
  if (position < start || int64_t(position) >= start + 2 * int64_t(chunk_)) {
    WaitRequest(0);
    WaitRequest(1);
    int32_t boundary = position - position % chunk_;
    // Replaces the old sticky error, so an end of file met while reading ahead does not block
    // reading after a move back.
    sticky_ = file_->SetPosition(boundary);
    if (sticky_ != 0) RaiseSticky();
    position_ = boundary;
    Submit();
    Submit();
    ready_ = false;
  } else if (int64_t(position) >= start + chunk_) {
    // The current request must be finished before Submit queues it again for the chunk after next.
    Wait();
    // Submit copies position_ into bufferFilePosition_, so it must already be the start of the
    // buffer that becomes current.
    position_ = bufferFilePosition_ + chunk_;
    Submit();
  }
  Wait();
  int32_t into = position - bufferFilePosition_;
  cursor_ = into;
  // Negative when the position lies beyond the bytes that were read, which raises below.
  available_ = requests_[current_].transferred - into;
  position_ = position;
  if (available_ <= 0) {
    // Standing just after the file's last byte (a reader skipping the data
    // that ends the file) is no fault; reading there raises.
    const bool atEnd = available_ == 0 && requests_[current_].transferred < chunk_ &&
                       (sticky_ == 0 || sticky_ == kEofErr);
    available_ = 0;
    if (!atEnd) RaiseSticky();
  }
}

// Asks the file without flushing, so output still in a buffer is not sent first.
int32_t TFileStreamObject::GetSize() {
  int32_t size = 0;
  FailIfErrorCode(file_->GetSize(size));
  return size;
}

void TFileStreamObject::Read(void* buffer, int32_t count) {
  if (count <= 0) return;
  auto* out = static_cast<uint8_t*>(buffer);
  if (!block_) {
    int32_t got = count;
    ErrorCode error = file_->Read(out, got);
    // Advanced before the error is raised, so a partial transfer is counted.
    position_ += got;
    FailIfErrorCode(error);
    return;
  }
  int32_t rest = count;
  while (rest > 0) {
    Wait();
    if (available_ <= 0) RaiseSticky();
    int32_t n = std::min(available_, rest);
    std::memcpy(out, BufferOf(current_) + cursor_, size_t(n));
    out += n;
    rest -= n;
    cursor_ += n;
    position_ += n;
    available_ -= n;
    // Refills a drained buffer at once. Reading 40000 bytes from the start takes 32768 from the
    // first and 7232 from the second.
    if (available_ == 0) Submit();
  }
}

void TFileStreamObject::Write(const void* buffer, int32_t count) {
  if (count <= 0) return;
  auto* in = static_cast<const uint8_t*>(buffer);
  if (!block_) {
    int32_t put = count;
    ErrorCode error = file_->Write(in, put);
    position_ += put;
    FailIfErrorCode(error);
    return;
  }
  int32_t rest = count;
  while (rest > 0) {
    Wait();
    int32_t n = std::min(available_, rest);
    std::memcpy(BufferOf(current_) + cursor_, in, size_t(n));
    in += n;
    rest -= n;
    cursor_ += n;
    position_ += n;
    available_ -= n;
    // A full chunk goes out without waiting, so its failure is raised only when its request is
    // next waited for.
    if (available_ == 0) Submit();
  }
}

void TFileStreamObject::Flush() {
  if (!block_) return;
  if (mode_ == kWriteMode) {
    if (ready_) Submit();
    // After a submission current_ names the older request; waiting for it first makes the earlier
    // error the one that is kept.
    WaitRequest(current_);
    WaitRequest(current_ ^ 1);
    if (sticky_ != 0) RaiseSticky();
    // Later writes stay on the file's chunk boundaries.
    StandFor(position_);
  } else {
    // Both requests finish; the current buffer and its place stay as they are.
    WaitRequest(0);
    WaitRequest(1);
  }
  // The queue is shared, so this also waits until the requests of other streams have been taken.
  WaitForEmptyFileQueue();
}

// Goes straight to the file; position_ and the buffers stay as they are.
void TFileStreamObject::SetSize(int32_t size) { FailIfErrorCode(file_->SetEOF(size)); }
