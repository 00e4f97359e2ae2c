/*
 * Copies input bytes into a memory handle and runs a reader callback on a stream over it; a writer
 * callback likewise gets a stream into a handle that starts empty. Reading catches failures while
 * writing lets them out, so a write that may fail belongs inside a frame of the caller's.
 */
#include "devtools/fuzz/support/FuzzStreams.h"

#include <cstring>

#include "framework/streams/StreamFactories.h"
#include "framework/streams/StreamHolders.h"
#include "toolbox/Failure.h"
#include "toolbox/Memory.h"
namespace {

// A memory handle that goes with the scope.
class HeldHandle {
 public:
  // Takes ownership; a null handle is allowed and is not disposed.
  explicit HeldHandle(MemoryHandle handle) : handle_(handle) {}
  ~HeldHandle() {
    if (handle_ != nullptr) DisposeMemoryHandle(handle_);
  }
  HeldHandle(const HeldHandle&) = delete;
  HeldHandle& operator=(const HeldHandle&) = delete;
  MemoryHandle Get() const { return handle_; }

 private:
  MemoryHandle handle_;
};

}  // namespace

bool IgnoreFuzzFailure(const std::function<void()>& body) {
  FailureFrame outer;
  const bool ended = IgnoreFailure(body);
  outer.Pop();
  return ended;
}

bool ReadFuzzBytes(FuzzBytes input, const std::function<void(TStreamReader&)>& read) {
  // Declared before the stream, so the handle is disposed after it.
  HeldHandle handle(NewMemoryHandle(int32_t(input.size())));
  if (handle.Get() == nullptr) return false;
  // An empty input may have a null data pointer, which memcpy must not be given.
  if (!input.empty()) std::memcpy(HandleData(handle.Get()), input.data(), input.size());
  StreamReaderHolder reader(NewHandleReadStream(handle.Get()));
  return IgnoreFuzzFailure([&] { read(*reader); });
}

void WriteFuzzBytes(const std::function<void(TStreamWriter&)>& write) {
  HeldHandle out(NewMemoryHandle(0));
  StreamWriterHolder writer(NewHandleWriteStream(out.Get()));
  write(*writer);
  writer.Close();
}
