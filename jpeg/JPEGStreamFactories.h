#pragma once
// JPEG readers and writers over the framework's byte-order streams: on a
// file, on any byte stream, or, without a stream, into the writer's buffer
// whose bytes go to the printer as PostScript pass-through.
#include <memory>

#include "jpeg/JPEGReader.h"
#include "jpeg/JPEGWriter.h"

class TFileObject;
class TStreamBase;

// The file stays open and belongs to the caller; the reader or writer owns
// the stream it makes on it.
std::unique_ptr<TJPEGReader> CreateJPEGReaderForStream(TFileObject& file);
std::unique_ptr<TJPEGWriter> CreateJPEGWriterForStream(TFileObject& file);
// Takes the byte stream (none: the printer pass-through) behind a write
// buffer of 16,384 bytes.
std::unique_ptr<TJPEGWriter> CreateJPEGWriterOnStream(TStreamBase* stream);
