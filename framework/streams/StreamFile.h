#pragma once
// Byte streams over an open file object (not owned). When the file-stream
// worker runs as the stream is opened, the stream double-buffers through it:
// two chunks of whole sectors (up to 32 KB), read ahead or written behind.
// Otherwise every call goes straight to the file.
#include <cstdint>
#include <memory>

#include "framework/streams/FileWorker.h"
#include "framework/streams/Stream.h"

class TFileObject;

class TFileStreamObject : public TStreamBase {
 public:
  static constexpr int kReadMode = 0;
  static constexpr int kWriteMode = 1;

  TFileStreamObject() = default;
  // Waits for the worker to finish with the buffers; does not flush (Free does).
  ~TFileStreamObject() override;

  // Sets the file's position to 0 and binds the stream.
  void OpenOn(TFileObject* file, int mode);
  bool Asynchronous() const { return block_ != nullptr; }
  int32_t ChunkSize() const { return chunk_; }

  int32_t GetPosition() override { return position_; }
  void SetPosition(int32_t position) override;
  int32_t GetSize() override;
  void Read(void* buffer, int32_t count) override;
  void Write(const void* buffer, int32_t count) override;
  void Flush() override;
  void SetSize(int32_t size) override;
  // Flushes, then frees the stream; a failure of the flush passes on after the
  // stream is gone.
  void Free() override;

 private:
  uint8_t* BufferOf(int index) const { return block_.get() + size_t(index) * size_t(chunk_); }
  void Submit();
  void Wait();
  void WaitRequest(int index);
  void StandFor(int32_t position);
  [[noreturn]] void RaiseSticky();
  void WaitAllQuietly();

  TFileObject* file_ = nullptr;
  ErrorCode sticky_ = 0;
  int mode_ = kReadMode;
  bool ready_ = false;
  int32_t available_ = 0;
  int32_t dirtyOffset_ = 0;
  int32_t position_ = 0;
  int32_t chunk_ = 0;
  int current_ = 0;
  int32_t bufferFilePosition_ = 0;
  int32_t cursor_ = 0;
  std::unique_ptr<uint8_t[]> block_;
  FileWorkerRequest requests_[2];
};
