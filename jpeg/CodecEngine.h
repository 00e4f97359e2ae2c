#pragma once
// Inside the engines: how a deep routine abandons the current entry call.
// CodecFail formats the text into the armed message buffer, sets the codec
// failure flag and throws; every entry point and callback catches it and turns
// it into -1, null or the stream's error flag.
#include <cstdint>

#include "jpeg/CodecByteStream.h"

struct CodecAbandon {};

[[noreturn]] void CodecFail(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The same for a stream that is sound but coded in a way the decoder does
// not read (progressive, lossless, arithmetic, 12-bit samples ...).
[[noreturn]] void CodecFailUnsupported(const char* format, ...) __attribute__((format(printf, 1, 2)));
void SetCodecFailure();
// Records a failure text without abandoning the call (for memory shortage
// caught at an entry point).
void RecordCodecFailure(const char* text);

// Each JPEG engine opened through the suite owns one of these; the stream
// handed to the caller has its owner pointing back here.
struct CodecEngineWrapper {
  CodecByteStream* below = nullptr;
  CodecByteStream stream;
  void* state = nullptr;
  char message[256] = {};
};

// Arms the error path with a wrapper's message buffer for one entry call.
class CodecCallScope {
 public:
  explicit CodecCallScope(CodecEngineWrapper* wrapper);
  ~CodecCallScope();
  CodecCallScope(const CodecCallScope&) = delete;
  CodecCallScope& operator=(const CodecCallScope&) = delete;

 private:
  char* previous_;
};

inline CodecEngineWrapper* WrapperOf(CodecByteStream* s) {
  return static_cast<CodecEngineWrapper*>(s->owner);
}
