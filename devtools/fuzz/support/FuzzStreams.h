#pragma once
// What the fuzz targets that read the engine's streams share: a read stream
// over the input's bytes and a write stream into memory, their failures
// expected and taken quietly.
#include <functional>

#include "devtools/fuzz/support/FuzzSupport.h"

class TStreamReader;
class TStreamWriter;

// Runs the body in a failure frame inside another, so that a failure is
// neither the outermost (which would show an alert) nor passed on.
// Answers whether the body ended normally.
bool IgnoreFuzzFailure(const std::function<void()>& body);

// Runs `read` on a stream over the input's bytes, held in a memory handle,
// taking its failures quietly; the stream and handle go again. Answers
// whether `read` ended normally (false when no handle could be had).
bool ReadFuzzBytes(FuzzBytes input, const std::function<void(TStreamReader&)>& read);

// Runs `write` on a stream into a memory handle that goes again; a failure
// passes on.
void WriteFuzzBytes(const std::function<void(TStreamWriter&)>& write);
