/*
 * Adapts a COM IStream to the stream glue interface and turns its result codes into raised
 * failures. Each call goes straight to the IStream with no buffering, and the transferred count is
 * checked apart from the result code.
 */
#include "framework/streams/OleStreamGlue.h"

#include "platform/ole/OleStream.h"
#include "toolbox/Failure.h"
#include "toolbox/FileErrors.h"

namespace {

void FailIfStreamError(HRESULT result) {
  // Success codes other than S_OK pass too, S_FALSE among them, so Read and Write must compare the
  // counts themselves.
  if (SUCCEEDED(result)) return;
  RaiseFailure(result == STG_E_MEDIUMFULL ? kDiskFullErr : kIOErr, 0);
}

class OleStreamGlue final : public IStreamGlue {
 public:
  explicit OleStreamGlue(IStream* stream) : stream_(stream) { stream_->AddRef(); }
  ~OleStreamGlue() override { stream_->Release(); }
  OleStreamGlue(const OleStreamGlue&) = delete;
  OleStreamGlue& operator=(const OleStreamGlue&) = delete;

  int64_t Seek(int64_t offset, int origin) override {
    uint64_t position = 0;
    // Origin 0 counts from the start; any other value counts from the current position.
    FailIfStreamError(stream_->Seek(offset, origin == 0 ? STREAM_SEEK_SET : STREAM_SEEK_CUR, &position));
    return int64_t(position);
  }
  int64_t StatSize() override {
    STATSTG stat;
    // Without the name, Stat allocates no string that would have to be freed here.
    FailIfStreamError(stream_->Stat(&stat, STATFLAG_NONAME));
    return int64_t(stat.cbSize);
  }
  void Read(void* buffer, uint32_t count) override {
    ULONG read = 0;
    FailIfStreamError(stream_->Read(buffer, count, &read));
    if (read < count) RaiseFailure(kEofErr, 0);
  }
  void Write(const void* buffer, uint32_t count) override {
    ULONG written = 0;
    FailIfStreamError(stream_->Write(buffer, count, &written));
    if (written < count) RaiseFailure(kDiskFullErr, 0);
  }
  void Commit() override { FailIfStreamError(stream_->Commit(STGC_DEFAULT)); }
  void SetSize(int64_t size) override { FailIfStreamError(stream_->SetSize(uint64_t(size))); }

 private:
  IStream* stream_;
};

}  // namespace

std::unique_ptr<IStreamGlue> NewOleStreamGlue(IStream* stream) {
  // Checked first because the constructor calls AddRef through the pointer.
  if (stream == nullptr) RaiseFailure(kParamErr, 0);
  return std::make_unique<OleStreamGlue>(stream);
}
