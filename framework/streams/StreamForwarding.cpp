#include "framework/streams/StreamForwarding.h"

TForwardingStream::~TForwardingStream() {
  if (glue_) glue_->Commit();
}

void TForwardingStream::Read(void* buffer, int32_t count) {
  if (count > 0) glue_->Read(buffer, uint32_t(count));
}

void TForwardingStream::Write(const void* buffer, int32_t count) {
  if (count > 0) glue_->Write(buffer, uint32_t(count));
}
