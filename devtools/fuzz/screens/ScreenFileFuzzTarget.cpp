// Feeds arbitrary bytes to the reader of halftone screen files ('8BHS',
// high byte first, as the files are written). A set the reader accepts is
// then used as print output uses it: every screen written as PostScript, and
// the set written back and read again.
#include <cstdint>
#include <cstring>
#include <string_view>

#include "color/HalftoneScreen.h"
#include "color/PostScriptStream.h"
#include "devtools/fuzz/support/FuzzStreams.h"
#include "framework/streams/StreamFactories.h"
#include "framework/streams/StreamReader.h"
#include "framework/streams/StreamWriter.h"
#include "toolbox/Failure.h"
#include "toolbox/Memory.h"

namespace {

class CountingPostScript final : public PostScriptStream {
 public:
  size_t bytes = 0;
  void PostScriptWriteInteger(int32_t) override { bytes += 11; }
  void PostScriptWriteString(std::string_view text) override { bytes += text.size(); }
  void PostScriptWriteLine(std::string_view text) override { bytes += text.size() + 1; }
  void PostScriptWriteBytes(int32_t count, const uint8_t*) override { bytes += size_t(count); }
  void PostScriptWriteLineEnd() override { bytes += 1; }
};

void UseTheSet(const TScreenSet& set) {
  CountingPostScript out;
  for (const THalftoneScreen& screen : set.screens) screen.WritePostScript(out);
  MemoryHandle written = NewMemoryHandle(0);
  TStreamWriter* writer = NewHandleWriteStream(written);
  WriteScreenFile(*writer, set);
  writer->Free();
  TStreamReader* reader = NewHandleReadStream(written);
  TScreenSet again;
  ReadScreenFile(*reader, again);
  reader->Free();
  DisposeMemoryHandle(written);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool started = false;
  if (!started) {
    InitFailureHandling();
    started = true;
  }
  TScreenSet set;
  if (ReadFuzzBytes(FuzzBytes(data, size), [&](TStreamReader& reader) { ReadScreenFile(reader, set); }))
    IgnoreFuzzFailure([&] { UseTheSet(set); });
  return 0;
}
