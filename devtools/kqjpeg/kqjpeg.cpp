// kqjpeg: the codec from the command line.
//   kqjpeg decode IN.jpg OUT.ppm         (greyscale files become PGM, CMYK files PAM)
//   kqjpeg encode IN.ppm|IN.pgm OUT.jpg INDEX   (quality index 0 to 6)
// A file the codec refuses ends the program with status 2 and the error code
// and the codec's text on standard error.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "devtools/kqjpeg/FileBytes.h"
#include "devtools/kqjpeg/Netpbm.h"
#include "jpeg/CodecStreamEntries.h"
#include "jpeg/JPEGReader.h"
#include "jpeg/JPEGWriter.h"
#include "toolbox/Failure.h"
#include "toolbox/FileErrors.h"

namespace {

// Files are read and written 256 KB at a time: a call into the system for
// every few kilobytes costs more than the copy.
constexpr size_t kFileBuffer = size_t(256) << 10;

// An output file that goes again unless it was finished: a refused or
// broken input leaves nothing half-written behind.
class OutputFile {
 public:
  explicit OutputFile(const char* path) : path_(path), file_(std::fopen(path, "wb")) {
    if (file_ != nullptr) std::setvbuf(file_, buffer_.get(), _IOFBF, kFileBuffer);
  }
  ~OutputFile() {
    if (file_ == nullptr) return;
    std::fclose(file_);
    if (!kept_) std::remove(path_);
  }
  std::FILE* get() const { return file_; }
  // Closes the file; false when its last bytes could not be written.
  bool Keep() {
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    kept_ = closed;
    if (!closed) std::remove(path_);
    return closed;
  }

 private:
  const char* path_;
  std::unique_ptr<char[]> buffer_ = std::make_unique_for_overwrite<char[]>(kFileBuffer);
  std::FILE* file_;
  bool kept_ = false;
};

// An input file read through a buffer of the C library's (decode), or with
// none (encode: its rows go straight into the caller's memory).
struct InputFile {
  explicit InputFile(const char* path, bool buffered = true) : file(std::fopen(path, "rb")) {
    if (file == nullptr) return;
    if (buffered) {
      buffer = std::make_unique_for_overwrite<char[]>(kFileBuffer);
      std::setvbuf(file, buffer.get(), _IOFBF, kFileBuffer);
    } else {
      std::setvbuf(file, nullptr, _IONBF, 0);
    }
  }
  ~InputFile() {
    if (file != nullptr) std::fclose(file);
  }
  std::unique_ptr<char[]> buffer;
  std::FILE* file;
};

int CannotWrite(const char* path) {
  std::fprintf(stderr, "kqjpeg: cannot write %s\n", path);
  return 1;
}

int Refused(ErrorCode error) {
  if (error == kJPEGSizeLimitErr) {
    std::fprintf(stderr, "kqjpeg: error %u: JPEG files hold at most %d pixels a side\n", unsigned(uint16_t(error)),
                 int(kJPEGLargestSide));
    return 2;
  }
  std::fprintf(stderr, "kqjpeg: error %u: %s\n", unsigned(uint16_t(error)), CodecFailureText());
  return 2;
}

std::string NetpbmHeaderText(const JPEGHeaderInfo& info) {
  const std::string size = std::to_string(info.width) + " " + std::to_string(info.height);
  if (info.channels == 1) return "P5\n" + size + "\n255\n";
  if (info.channels == 3) return "P6\n" + size + "\n255\n";
  return "P7\nWIDTH " + std::to_string(info.width) + "\nHEIGHT " + std::to_string(info.height) +
         "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE CMYK\nENDHDR\n";
}

// Each row goes to the output as it is decoded.
int Decode(const char* inPath, const char* outPath) {
  InputFile in(inPath);
  if (in.file == nullptr) {
    std::fprintf(stderr, "kqjpeg: cannot read %s\n", inPath);
    return 1;
  }
  FileByteSource source(in.file);
  TJPEGReader reader(source);
  JPEGHeaderInfo info;
  std::unique_ptr<OutputFile> out;
  bool writeFailed = false;
  FailureFrame outer;
  FailureFrame frame;
  if (!frame.Try([&] {
        const int32_t rowBytes = reader.ReadHeader(info, false);
        if (info.channels == 2) RaiseFailure(kJPEGReadErr);
        out = std::make_unique<OutputFile>(outPath);
        const std::string header = NetpbmHeaderText(info);
        writeFailed = out->get() == nullptr || std::fwrite(header.data(), 1, header.size(), out->get()) != header.size();
        std::vector<uint8_t> row(size_t(rowBytes), 0);
        for (int y = 0; y < info.height && !writeFailed; ++y) {
          reader.ReadRow(row.data());
          writeFailed = std::fwrite(row.data(), 1, row.size(), out->get()) != row.size();
        }
        if (!writeFailed) reader.Finish();
      })) {
    frame.Catch();
    return Refused(frame.Error());
  }
  if (writeFailed || !out->Keep()) return CannotWrite(outPath);
  return 0;
}

// The header of the input is read first; then the rows, a batch of them at a
// time with one read straight into the memory the encoder takes them from,
// and the encoder's bytes go to the output file.
int Encode(const char* inPath, const char* outPath, int index) {
  // Headers longer than this (comments) are not taken.
  constexpr size_t kHeaderLimit = 64 * 1024;
  // Rows are read about this many bytes at a time: few calls into the system,
  // and the bytes still in the processor's cache when the encoder takes them.
  constexpr size_t kRowBatch = size_t(128) << 10;
  InputFile in(inPath, false);
  NetpbmHeader image;
  bool read = false;
  if (in.file != nullptr && std::fseek(in.file, 0, SEEK_END) == 0) {
    const long size = std::ftell(in.file);
    std::vector<uint8_t> head(std::min<size_t>(kHeaderLimit, size_t(std::max(size, 0L))));
    read = size >= 0 && std::fseek(in.file, 0, SEEK_SET) == 0 &&
           std::fread(head.data(), 1, head.size(), in.file) == head.size() &&
           ReadNetpbmHeader(head.data(), head.size(), uint64_t(size), image) &&
           std::fseek(in.file, long(image.offset), SEEK_SET) == 0;
  }
  if (!read) {
    std::fprintf(stderr, "kqjpeg: cannot read %s as PGM, PPM or PAM of at most %d x %d\n", inPath,
                 kNetpbmMaxSide, kNetpbmMaxSide);
    return 1;
  }
  std::unique_ptr<OutputFile> out;
  bool readFailed = false;
  FailureFrame outer;
  FailureFrame frame;
  if (!frame.Try([&] {
        CheckJPEGWriteSize(image.width, image.height);
        out = std::make_unique<OutputFile>(outPath);
        if (out->get() == nullptr) RaiseFailure(kIOErr);
        FileByteSink sink(out->get());
        TJPEGWriter writer(sink);
        JPEGWriteRequest request;
        request.qualityIndex = index;
        request.xResolution = request.yResolution = 72;
        request.width = int16_t(image.width);
        request.height = int16_t(image.height);
        request.colours = int16_t(image.channels);
        request.colourOption = image.channels == 1 ? 2 : image.channels == 4 ? 1 : 0;
        writer.WriteImage(request, false);
        const size_t rowBytes = size_t(image.width) * size_t(image.channels);
        const size_t batch = std::max<size_t>(1, kRowBatch / rowBytes);
        const auto rows = std::make_unique_for_overwrite<uint8_t[]>(batch * rowBytes);
        for (size_t y = 0; y < size_t(image.height);) {
          const size_t n = std::min(batch, size_t(image.height) - y);
          // The size was checked; a file that shrinks meanwhile ends here.
          if (std::fread(rows.get(), 1, n * rowBytes, in.file) != n * rowBytes) {
            readFailed = true;
            return;
          }
          writer.WritePixels(rows.get(), n * rowBytes);
          y += n;
        }
        writer.Finish();
        sink.Flush();
      })) {
    frame.Catch();
    // The output's own failures are said as such; the rest is the codec's.
    return frame.Error() == kIOErr && out != nullptr ? CannotWrite(outPath) : Refused(frame.Error());
  }
  if (readFailed) {
    std::fprintf(stderr, "kqjpeg: cannot read %s\n", inPath);
    return 1;
  }
  if (!out->Keep()) return CannotWrite(outPath);
  return 0;
}

int Usage() {
  std::fprintf(stderr,
               "usage: kqjpeg decode IN.jpg OUT.ppm\n"
               "       kqjpeg encode IN.ppm|IN.pgm OUT.jpg INDEX\n");
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  InitFailureHandling();
  if (argc == 4 && std::strcmp(argv[1], "decode") == 0) return Decode(argv[2], argv[3]);
  if (argc == 5 && std::strcmp(argv[1], "encode") == 0) {
    int index = std::atoi(argv[4]);
    if (index < 0 || index > 6) return Usage();
    return Encode(argv[2], argv[3], index);
  }
  return Usage();
}
