#pragma once
// Owners of the readers and writers that the formats make over files and
// handles. A writer that is dropped (a failure passing) is destroyed without
// flushing; Close flushes it, and a failure of the flush passes on.
#include <memory>

#include "framework/streams/StreamReader.h"
#include "framework/streams/StreamWriter.h"

struct StreamReaderDeleter {
  void operator()(TStreamReader* reader) const { reader->Free(); }
};
using StreamReaderHolder = std::unique_ptr<TStreamReader, StreamReaderDeleter>;

struct StreamWriterDeleter {
  void operator()(TStreamWriter* writer) const { delete writer; }
};
class StreamWriterHolder : public std::unique_ptr<TStreamWriter, StreamWriterDeleter> {
 public:
  using unique_ptr::unique_ptr;
  void Close() {
    if (TStreamWriter* writer = release()) writer->Free();
  }
};
