#pragma once
// Byte streams over an OLE stream, reached through a small glue object that
// the OLE layer makes over the stream it is given.
#include <cstdint>
#include <memory>

#include "framework/streams/Stream.h"

class IStreamGlue {
 public:
  virtual ~IStreamGlue() = default;
  // Seek origins as OLE names them: 0 from the start, 1 from the current position.
  virtual int64_t Seek(int64_t offset, int origin) = 0;
  virtual int64_t StatSize() = 0;
  virtual void Read(void* buffer, uint32_t count) = 0;
  virtual void Write(const void* buffer, uint32_t count) = 0;
  virtual void Commit() = 0;
  virtual void SetSize(int64_t size) = 0;
};

class TForwardingStream : public TStreamBase {
 public:
  explicit TForwardingStream(std::unique_ptr<IStreamGlue> glue) : glue_(std::move(glue)) {}
  // Commits before the glue goes.
  ~TForwardingStream() override;

  int32_t GetPosition() override { return int32_t(glue_->Seek(0, 1)); }
  void SetPosition(int32_t position) override { glue_->Seek(position, 0); }
  int32_t GetSize() override { return int32_t(glue_->StatSize()); }
  void Read(void* buffer, int32_t count) override;
  void Write(const void* buffer, int32_t count) override;
  void Flush() override { glue_->Commit(); }
  void SetSize(int32_t size) override { glue_->SetSize(size); }

 private:
  std::unique_ptr<IStreamGlue> glue_;
};
