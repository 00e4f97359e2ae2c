/*
 * Holds the failure state shared by the codec engines: two flags, the last text, and a pointer to
 * the running engine's message buffer. A scope object points that buffer at a wrapper for the
 * length of a call; a failure inside writes its text to both places, sets the flags and throws.
 * The flags stay set until they are cleared explicitly.
 */
#include "jpeg/CodecEngine.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "jpeg/CodecStreamEntries.h"

namespace {
bool gCodecFailed = false;
bool gCodingUnsupported = false;
// Null outside a CodecCallScope; the text then goes to gLastText only.
char* gMessageBuffer = nullptr;
char gLastText[256] = {};
}  // namespace

bool CodecFailure() { return gCodecFailed; }
bool CodecCodingUnsupported() { return gCodecFailed && gCodingUnsupported; }
void ClearCodecFailure() {
  gCodecFailed = false;
  gCodingUnsupported = false;
}
void SetCodecFailure() { gCodecFailed = true; }
const char* CodecFailureText() { return gLastText; }

void CodecFail(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vsnprintf(gLastText, sizeof gLastText, format, args);
  va_end(args);
  // Copies all 256 bytes, so the wrapper's message array must stay as large as gLastText.
  if (gMessageBuffer != nullptr) std::memcpy(gMessageBuffer, gLastText, sizeof gLastText);
  gCodecFailed = true;
  throw CodecAbandon{};
}

void CodecFailUnsupported(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vsnprintf(gLastText, sizeof gLastText, format, args);
  va_end(args);
  if (gMessageBuffer != nullptr) std::memcpy(gMessageBuffer, gLastText, sizeof gLastText);
  gCodecFailed = true;
  gCodingUnsupported = true;
  throw CodecAbandon{};
}

void RecordCodecFailure(const char* text) {
  std::snprintf(gLastText, sizeof gLastText, "%s", text);
  if (gMessageBuffer != nullptr) std::memcpy(gMessageBuffer, gLastText, sizeof gLastText);
  gCodecFailed = true;
}

// The earlier buffer is remembered, so scopes can nest when one engine's stream feeds another.
CodecCallScope::CodecCallScope(CodecEngineWrapper* wrapper) : previous_(gMessageBuffer) {
  gMessageBuffer = wrapper->message;
}

CodecCallScope::~CodecCallScope() { gMessageBuffer = previous_; }

const CodecStreamEntries& CodecSuite() {
  static const CodecStreamEntries entries = {
      Ascii85EncodeOpen, Ascii85EncodeClose, Ascii85DecodeOpen, Ascii85DecodeClose,
      JPEGEncodeOpen,    JPEGEncodeClose,    JPEGDecodeOpen,    JPEGDecodeClose};
  return entries;
}
