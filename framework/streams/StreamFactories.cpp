/*
 * Builds a byte stream, binds it to its handle, file or OLE glue, and attaches it to a new reader
 * or writer. Until the attachment the helpers own the stream and delete it when a step they guard
 * raises, so the caller gets either a complete object or the failure.
 */
#include "framework/streams/StreamFactories.h"

#include "framework/streams/StreamFile.h"
#include "framework/streams/StreamHandle.h"

namespace {

// Runs the binding; a failure frees the stream and passes on.
template <class Stream, class Bind>
Stream* Bound(Stream* stream, Bind&& bind) {
  try {
    bind(*stream);
  } catch (...) {
    // Plain delete, not Free, which for a file stream would flush first.
    delete stream;
    throw;
  }
  return stream;
}

TStreamReader* ReaderOn(TStreamBase* stream) {
  // Starts as null so that the handler can delete it even when the allocation itself raised.
  TStreamReader* reader = nullptr;
  try {
    reader = new TStreamReader;
    reader->Attach(stream);  // takes the stream only when it succeeds
  } catch (...) {
    delete reader;
    delete stream;
    throw;
  }
  return reader;
}

TStreamWriter* WriterOn(TStreamBase* stream) {
  TStreamWriter* writer = nullptr;
  try {
    // Until Attach the stream has no other owner, so a failed allocation has to delete it here.
    writer = new TStreamWriter;
  } catch (...) {
    delete stream;
    throw;
  }
  writer->Attach(stream);
  return writer;
}

}  // namespace

TStreamReader* NewHandleReadStream(MemoryHandle handle) {
  return ReaderOn(Bound(new THandleStreamObject, [&](THandleStreamObject& s) { s.OpenOn(handle, 0); }));
}

TStreamReader* NewFileReadStream(TFileObject* file) {
  return ReaderOn(Bound(new TFileStreamObject,
                        [&](TFileStreamObject& s) { s.OpenOn(file, TFileStreamObject::kReadMode); }));
}

TStreamReader* NewOleReadStream(std::unique_ptr<IStreamGlue> glue) {
  // Needs no Bound: the glue goes in through the constructor and there is no separate opening
  // step.
  return ReaderOn(new TForwardingStream(std::move(glue)));
}

TStreamWriter* NewHandleWriteStream(MemoryHandle handle) {
  return WriterOn(Bound(new THandleStreamObject, [&](THandleStreamObject& s) { s.OpenOn(handle, 0); }));
}

TStreamWriter* NewHandleWriteStream2(MemoryHandle handle) {
  return WriterOn(Bound(new TBudgetedHandleStream, [&](TBudgetedHandleStream& s) { s.OpenOn(handle, 0); }));
}

TStreamWriter* NewFileWriteStream(TFileObject* file) {
  // With the worker running, output can wait in the stream's buffer; the stream's Flush or Free
  // sends it, its destructor does not.
  return WriterOn(Bound(new TFileStreamObject,
                        [&](TFileStreamObject& s) { s.OpenOn(file, TFileStreamObject::kWriteMode); }));
}

TStreamWriter* NewOleWriteStream(std::unique_ptr<IStreamGlue> glue) {
  return WriterOn(new TForwardingStream(std::move(glue)));
}
