#include "framework/streams/StreamForwarding.h"

#include "toolbox/Failure.h"

TForwardingStream::~TForwardingStream() {
  if (!glue_) return;
  // A destructor cannot pass a failure on: callers that must know flush first.
  IgnoreFailure([&] { glue_->Commit(); });
}

void TForwardingStream::Read(void* buffer, int32_t count) {
  if (count > 0) glue_->Read(buffer, uint32_t(count));
}

void TForwardingStream::Write(const void* buffer, int32_t count) {
  if (count > 0) glue_->Write(buffer, uint32_t(count));
}
