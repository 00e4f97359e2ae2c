// kqtiff: the TIFF reader and writer from the command line.
//   kqtiff copy IN.tif OUT.tif [none|lzw] [ii|mm]
// reads the first image of IN into a document and writes it as OUT,
// uncompressed (the default) or with LZW, in Intel (the default) or Motorola
// byte order. A file the reader refuses ends the program with status 2 and
// the error code on standard error.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "formats/TIFFFormat.h"
#include "formats/TIFFStripCoding.h"
#include "framework/objects/RowBuffer.h"
#include "framework/streams/Stream.h"
#include "framework/streams/StreamReader.h"
#include "framework/streams/StreamWriter.h"
#include "imagedata/BlockTable.h"
#include "imagedata/MemoryBudget.h"
#include "imagedata/ScratchFile.h"
#include "imagedata/ScratchMemory.h"
#include "imagedata/VMHousekeeping.h"
#include "imagedata/document/ImageDocument.h"
#include "toolbox/Failure.h"
#include "toolbox/ErrorCodes.h"
#include "toolbox/FileErrors.h"

namespace {

// A stream over a C file, as the program's file streams read and write:
// transfers of a buffer's size or more go straight between the caller's
// memory and the file; smaller ones (tags, values, short strips) through
// one buffer, kept for reading or for writing, whichever came last.
class TStdioStream : public TStreamBase {
 public:
  explicit TStdioStream(FILE* file) : file_(file), buffer_(kBufferBytes) {
    std::setvbuf(file_, nullptr, _IONBF, 0);
    std::fseek(file_, 0, SEEK_END);
    size_ = std::ftell(file_);
    std::fseek(file_, 0, SEEK_SET);
  }
  ~TStdioStream() override {
    IgnoreFailure([&] { FlushWrites(); });
    std::fclose(file_);
  }
  int32_t GetPosition() override { return int32_t(position_); }
  void SetPosition(int32_t position) override {
    if (position < 0) RaiseFailure(kParamErr, 0);
    position_ = position;
  }
  int32_t GetSize() override { return int32_t(std::max(size_, position_)); }
  void Read(void* buffer, int32_t count) override {
    FlushWrites();
    auto* out = static_cast<uint8_t*>(buffer);
    while (count > 0) {
      if (position_ >= readStart_ && position_ < readStart_ + readCount_) {
        const int32_t n = int32_t(std::min<long>(count, readStart_ + readCount_ - position_));
        std::memcpy(out, buffer_.data() + (position_ - readStart_), size_t(n));
        out += n;
        count -= n;
        position_ += n;
      } else if (count >= kBufferBytes) {
        MoveTo(position_);
        if (std::fread(out, 1, size_t(count), file_) != size_t(count)) RaiseFailure(kEofErr, 0);
        position_ = filePosition_ += count;
        return;
      } else {
        MoveTo(position_);
        readStart_ = position_;
        readCount_ = long(std::fread(buffer_.data(), 1, buffer_.size(), file_));
        filePosition_ += readCount_;
        if (readCount_ == 0) RaiseFailure(kEofErr, 0);
      }
    }
  }
  void Write(const void* data, int32_t count) override {
    if (count <= 0) return;
    readCount_ = 0;
    if (pending_ > 0 && (position_ != writeStart_ + pending_ || pending_ + count > kBufferBytes)) FlushWrites();
    if (count >= kBufferBytes) {
      MoveTo(position_);
      if (std::fwrite(data, 1, size_t(count), file_) != size_t(count)) RaiseFailure(kIOErr, 0);
      filePosition_ += count;
    } else {
      if (pending_ == 0) writeStart_ = position_;
      std::memcpy(buffer_.data() + pending_, data, size_t(count));
      pending_ += count;
    }
    position_ += count;
    size_ = std::max(size_, position_);
  }
  void Flush() override {
    FlushWrites();
    std::fflush(file_);
  }

 private:
  static constexpr int32_t kBufferBytes = 64 << 10;

  void MoveTo(long position) {
    if (position == filePosition_) return;
    if (std::fseek(file_, position, SEEK_SET) != 0) RaiseFailure(kParamErr, 0);
    filePosition_ = position;
  }
  void FlushWrites() {
    if (pending_ == 0) return;
    const size_t n = size_t(pending_);
    pending_ = 0;
    MoveTo(writeStart_);
    if (std::fwrite(buffer_.data(), 1, n, file_) != n) RaiseFailure(kIOErr, 0);
    filePosition_ += long(n);
  }

  FILE* file_;
  std::vector<uint8_t> buffer_;
  long size_ = 0;
  long position_ = 0;      // where the next transfer starts
  long filePosition_ = 0;  // where the file stands
  long readStart_ = 0;     // the bytes of the file the buffer holds for reading
  long readCount_ = 0;
  long writeStart_ = 0;  // where the bytes waiting in the buffer go
  int32_t pending_ = 0;
};

int Usage() {
  std::fprintf(stderr, "usage: kqtiff copy IN.tif OUT.tif [none|lzw] [ii|mm]\n");
  return 1;
}

void StartEngine() {
  static uint8_t rowBuffer[65536];
  InitFailureHandling();
  InstallScratchFileRoutines();
  StartBlockTable();
  OpenScratchMemory();
  VMSetUpMemory(int64_t(1) << 30, 65536);
  SetRowBuffer(rowBuffer, sizeof rowBuffer);
  InstallVMCleanUpCommands();
  InstallTIFFStripRoutines();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4 || std::strcmp(argv[1], "copy") != 0) return Usage();
  TIFFWriteParameters parameters;
  for (int i = 4; i < argc; ++i) {
    const std::string option = argv[i];
    if (option == "lzw" || option == "none") {
      parameters.useLZW = option == "lzw";
    } else if (option == "ii" || option == "mm") {
      parameters.littleEndian = option == "ii";
    } else {
      return Usage();
    }
  }
  FILE* in = std::fopen(argv[2], "rb");
  if (in == nullptr) {
    std::fprintf(stderr, "kqtiff: cannot read %s\n", argv[2]);
    return 1;
  }
  StartEngine();

  int status = 0;
  auto* document = new TImageDocument;
  // The outer frame would show an alert; the inner one reports instead.
  FailureFrame outer;
  FailureFrame frame;
  if (!frame.Try([&] {
        document->Initialize(nullptr, -1);
        auto* reader = new TStreamReader;
        reader->Attach(new TStdioStream(in));
        in = nullptr;
        FailureFrame reading;
        const bool read = reading.Try([&] { ReadTIFF(*document, *reader, nullptr, true); });
        reader->Free();
        reading.Pop();
        (void)read;
        FILE* out = std::fopen(argv[3], "w+b");
        if (out == nullptr) RaiseFailure(kIOErr, 0);
        auto* writer = new TStreamWriter;
        writer->Attach(new TStdioStream(out));
        FailureFrame writing;
        const bool written = writing.Try([&] {
          WriteTIFF(*document, *writer, parameters);
          writer->Flush();
        });
        delete writer;
        writing.Pop();
        (void)written;
      })) {
    std::fprintf(stderr, "kqtiff: error %d\n", int(frame.Error()));
    status = 2;
    frame.Catch();
  }
  frame.Pop();
  outer.Pop();
  if (in != nullptr) std::fclose(in);
  document->Free();
  return status;
}
