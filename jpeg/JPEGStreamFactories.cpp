/*
 * Joins the framework's stream readers and writers to the byte source and sink that the JPEG
 * classes work on. Ownership runs in a chain: the JPEG object owns the adapter, and the adapter
 * holds the stream object, so destroying the JPEG object lets go of them all.
 */
#include "jpeg/JPEGStreamFactories.h"

#include "framework/streams/StreamFactories.h"
#include "framework/streams/StreamHolders.h"

namespace {

constexpr int32_t kWriteBufferSize = 16384;

class StreamReaderSource : public JPEGByteSource {
 public:
  explicit StreamReaderSource(StreamReaderHolder reader) : reader_(std::move(reader)) {}
  uint32_t GetLength() override { return uint32_t(reader_->GetLength()); }
  uint32_t GetPosition() override { return uint32_t(reader_->GetPosition()); }
  // The count is narrowed to a signed 32-bit value; TJPEGReader asks for at most 8192 bytes at a
  // time.
  void ReadBytes(uint32_t count, void* buffer) override { reader_->ReadBytes(int32_t(count), buffer); }

 private:
  StreamReaderHolder reader_;
};

// A writer dropped without its Flush (a failure passing) does not flush.
class StreamWriterSink : public JPEGByteSink {
 public:
  explicit StreamWriterSink(StreamWriterHolder writer) : writer_(std::move(writer)) {}
  void WriteBytes(uint32_t count, const void* bytes) override { writer_->WriteBytes(int32_t(count), bytes); }
  void Flush() override { writer_->Flush(); }

 private:
  StreamWriterHolder writer_;
};

}  // namespace

std::unique_ptr<TJPEGReader> CreateJPEGReaderForStream(TFileObject& file) {
  StreamReaderHolder reader(NewFileReadStream(&file));
  return std::make_unique<TJPEGReader>(std::make_unique<StreamReaderSource>(std::move(reader)));
}

std::unique_ptr<TJPEGWriter> CreateJPEGWriterForStream(TFileObject& file) {
  StreamWriterHolder writer(NewFileWriteStream(&file));
  return std::make_unique<TJPEGWriter>(std::make_unique<StreamWriterSink>(std::move(writer)));
}

// Unlike the file version, this makes the stream writer itself and must attach it before the sink
// takes it over.
std::unique_ptr<TJPEGWriter> CreateJPEGWriterOnStream(TStreamBase* stream) {
  StreamWriterHolder writer(new TStreamWriter);
  writer->Attach(stream, kWriteBufferSize);
  return std::make_unique<TJPEGWriter>(std::make_unique<StreamWriterSink>(std::move(writer)));
}
