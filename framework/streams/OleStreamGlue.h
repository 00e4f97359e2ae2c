#pragma once
// The glue between the program's streams and an OLE stream that an
// embedding container hands over: a TForwardingStream reads and writes it.
// Failures raise: a full medium -34, a read past the end -39, others -36.
#include <memory>

#include "framework/streams/StreamForwarding.h"

class IStream;

// The glue holds a reference to the stream for its lifetime.
std::unique_ptr<IStreamGlue> NewOleStreamGlue(IStream* stream);
