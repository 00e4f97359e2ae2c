// kqtiff: the TIFF reader and writer from the command line.
//   kqtiff copy IN.tif OUT.tif [none|lzw] [ii|mm]
// reads the first image of IN into a document and writes it as OUT,
// uncompressed (the default) or with LZW, in Intel (the default) or Motorola
// byte order. A file the reader refuses ends the program with status 2 and
// the error code on standard error.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "formats/TIFFFormat.h"
#include "formats/TIFFStripCoding.h"
#include "framework/objects/RowBuffer.h"
#include "framework/streams/StreamFactories.h"
#include "framework/streams/StreamReader.h"
#include "framework/streams/StreamWriter.h"
#include "imagedata/BlockTable.h"
#include "imagedata/MemoryBudget.h"
#include "imagedata/ScratchFile.h"
#include "imagedata/ScratchMemory.h"
#include "imagedata/VMHousekeeping.h"
#include "imagedata/document/ImageDocument.h"
#include "toolbox/Failure.h"
#include "toolbox/Memory.h"

namespace {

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
  std::ifstream in(argv[2], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "kqtiff: cannot read %s\n", argv[2]);
    return 1;
  }
  const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (bytes.size() > 0x7FFFFFFF) return Usage();
  StartEngine();

  int status = 0;
  auto* document = new TImageDocument;
  MemoryHandle input = NewMemoryHandle(int32_t(bytes.size()));
  MemoryHandle output = NewMemoryHandle(0);
  // The outer frame would show an alert; the inner one reports instead.
  FailureFrame outer;
  FailureFrame frame;
  if (!frame.Try([&] {
        FailIfNull(input);
        FailIfNull(output);
        std::memcpy(HandleData(input), bytes.data(), bytes.size());
        document->Initialize(nullptr, -1);
        TStreamReader* reader = NewHandleReadStream(input);
        ReadTIFF(*document, *reader, nullptr, true);
        reader->Free();
        TStreamWriter* writer = NewHandleWriteStream(output);
        WriteTIFF(*document, *writer, parameters);
        writer->Free();
      })) {
    std::fprintf(stderr, "kqtiff: error %d\n", int(frame.Error()));
    status = 2;
    frame.Catch();
  }
  frame.Pop();
  outer.Pop();
  if (status == 0) {
    std::ofstream out(argv[3], std::ios::binary);
    out.write(reinterpret_cast<const char*>(HandleData(output)), GetHandleLogicalSize(output));
    if (!out) status = 1;
  }
  document->Free();
  return status;
}
