// kqjpeg: the codec from the command line.
//   kqjpeg decode IN.jpg OUT.ppm         (greyscale files become PGM, CMYK files PAM)
//   kqjpeg encode IN.ppm|IN.pgm OUT.jpg INDEX   (quality index 0 to 6)
// A file the codec refuses ends the program with status 2 and the error code
// and the codec's text on standard error.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "devtools/kqjpeg/Netpbm.h"
#include "jpeg/CodecStreamEntries.h"
#include "jpeg/JPEGReader.h"
#include "jpeg/JPEGWriter.h"
#include "toolbox/Failure.h"

namespace {

// The whole file in one read.
bool ReadFile(const char* path, std::vector<uint8_t>& bytes) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return false;
  const std::streamoff size = in.tellg();
  if (size < 0) return false;
  bytes.resize(size_t(size));
  in.seekg(0);
  return size == 0 || bool(in.read(reinterpret_cast<char*>(bytes.data()), size));
}

bool WriteFile(const char* path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return bool(out);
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

int Decode(const char* inPath, const char* outPath) {
  std::vector<uint8_t> data;
  if (!ReadFile(inPath, data)) {
    std::fprintf(stderr, "kqjpeg: cannot read %s\n", inPath);
    return 1;
  }
  MemoryByteSource source(data.data(), data.size());
  TJPEGReader reader(source);
  JPEGHeaderInfo info;
  std::vector<uint8_t> pixels;
  FailureFrame outer;
  FailureFrame frame;
  if (!frame.Try([&] {
        int32_t rowBytes = reader.ReadHeader(info, false);
        if (info.channels == 2) RaiseFailure(kJPEGReadErr);
        // The output grows as rows arrive: a header that claims more than
        // the data holds costs no more than the rows that decode.
        std::vector<uint8_t> row(size_t(rowBytes), 0);
        for (int y = 0; y < info.height; ++y) {
          reader.ReadRow(row.data());
          pixels.insert(pixels.end(), row.begin(), row.end());
        }
        reader.Finish();
      })) {
    frame.Catch();
    return Refused(frame.Error());
  }
  std::string header;
  if (info.channels == 1) {
    header = "P5\n" + std::to_string(info.width) + " " + std::to_string(info.height) + "\n255\n";
  } else if (info.channels == 3) {
    header = "P6\n" + std::to_string(info.width) + " " + std::to_string(info.height) + "\n255\n";
  } else {
    header = "P7\nWIDTH " + std::to_string(info.width) + "\nHEIGHT " + std::to_string(info.height) +
             "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE CMYK\nENDHDR\n";
  }
  std::vector<uint8_t> out(header.begin(), header.end());
  out.insert(out.end(), pixels.begin(), pixels.end());
  if (!WriteFile(outPath, out)) {
    std::fprintf(stderr, "kqjpeg: cannot write %s\n", outPath);
    return 1;
  }
  return 0;
}

int Encode(const char* inPath, const char* outPath, int index) {
  std::vector<uint8_t> data;
  NetpbmImage image;
  if (!ReadFile(inPath, data) || !ReadNetpbm(data, image)) {
    std::fprintf(stderr, "kqjpeg: cannot read %s as PGM, PPM or PAM of at most %d x %d\n", inPath,
                 kNetpbmMaxSide, kNetpbmMaxSide);
    return 1;
  }
  MemoryByteSink sink;
  TJPEGWriter writer(sink);
  JPEGWriteRequest request;
  request.qualityIndex = index;
  request.xResolution = request.yResolution = 72;
  request.width = int16_t(image.width);
  request.height = int16_t(image.height);
  request.colours = int16_t(image.channels);
  request.colourOption = image.channels == 1 ? 2 : image.channels == 4 ? 1 : 0;
  FailureFrame outer;
  FailureFrame frame;
  if (!frame.Try([&] {
        CheckJPEGWriteSize(image.width, image.height);
        writer.WriteImage(request, false);
        writer.WritePixels(image.pixels.data(), image.pixels.size());
        writer.Finish();
        sink.Flush();
      })) {
    frame.Catch();
    return Refused(frame.Error());
  }
  if (!WriteFile(outPath, sink.Data())) {
    std::fprintf(stderr, "kqjpeg: cannot write %s\n", outPath);
    return 1;
  }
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
