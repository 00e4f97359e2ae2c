// Feeds arbitrary bytes to the reader of command-set files ('8BFK': version
// 2 records, or the version 1 list of menu names) and of the Commands
// palette's preference block (columns, then records). What was read is
// written again, moved about and its keys cleared.
#include <cstdint>

#include "devtools/fuzz/support/FuzzStreams.h"
#include "framework/streams/StreamReader.h"
#include "toolbox/Failure.h"
#include "views/palettes/CommandSet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool started = false;
  if (!started) {
    InitFailureHandling();
    started = true;
  }
  if (size < 1 || size > (1 << 20)) return 0;
  TCommandSet set;
  ReadFuzzBytes(FuzzBytes(data + 1, size - 1), [&](TStreamReader& reader) {
    if (data[0] % 2 == 0) {
      ReadCommandSetFile(reader, set);
    } else {
      reader.ReadShort();
      ReadCommandRecords(reader, set);
    }
  });
  if (set.Count() > kMaxCommandEntries) __builtin_trap();
  for (int32_t i = 1; i <= set.Count(); ++i) {
    const TCommandEntry entry = set.GetEntry(i);
    if (entry.label.Length() > kCommandNameLength || entry.menuName.Length() > kCommandNameLength ||
        entry.functionKey > 15 || entry.functionKey < -15)
      __builtin_trap();
  }
  WriteFuzzBytes([&](TStreamWriter& writer) { WriteCommandSetFile(writer, set); });
  if (set.Count() > 1) set.MoveEntry(1, set.Count() + 1);
  set.ClearKey(set.GetEntry(1).functionKey);
  return 0;
}
