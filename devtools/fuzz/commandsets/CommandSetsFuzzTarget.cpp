// Feeds arbitrary bytes to the reader of command-set files ('8BFK': version
// 2 records, or the version 1 list of menu names) and of the Commands
// palette's preference block (columns, then records). What was read is
// written again, moved about and its keys cleared.
#include <algorithm>
#include <cstdint>

#include "framework/streams/StreamFactories.h"
#include "framework/streams/StreamReader.h"
#include "framework/streams/StreamWriter.h"
#include "toolbox/Failure.h"
#include "toolbox/Memory.h"
#include "views/palettes/CommandSet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool started = false;
  if (!started) {
    InitFailureHandling();
    started = true;
  }
  if (size < 1 || size > (1 << 20)) return 0;
  MemoryHandle handle = NewMemoryHandle(int32_t(size - 1));
  std::copy(data + 1, data + size, HandleData(handle));
  TStreamReader* reader = NewHandleReadStream(handle);
  TCommandSet set;
  FailureFrame frame;
  if (!frame.Try([&] {
        if (data[0] % 2 == 0) {
          ReadCommandSetFile(*reader, set);
        } else {
          reader->ReadShort();
          ReadCommandRecords(*reader, set);
        }
      }))
    frame.Catch();
  frame.Pop();
  reader->Free();
  DisposeMemoryHandle(handle);
  if (set.Count() > kMaxCommandEntries) __builtin_trap();
  for (int32_t i = 1; i <= set.Count(); ++i) {
    const TCommandEntry entry = set.GetEntry(i);
    if (entry.label.Length() > kCommandNameLength || entry.menuName.Length() > kCommandNameLength ||
        entry.functionKey > 15 || entry.functionKey < -15)
      __builtin_trap();
  }
  MemoryHandle out = NewMemoryHandle(0);
  TStreamWriter* writer = NewHandleWriteStream(out);
  WriteCommandSetFile(*writer, set);
  writer->Free();
  DisposeMemoryHandle(out);
  if (set.Count() > 1) set.MoveEntry(1, set.Count() + 1);
  set.ClearKey(set.GetEntry(1).functionKey);
  return 0;
}
