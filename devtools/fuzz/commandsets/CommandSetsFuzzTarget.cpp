// Feeds arbitrary bytes to the reader of command-set files ('8BFK': version
// 2 records, or the version 1 list of menu names) and of the Commands
// palette's preference block (columns, then records), then checks what was
// read against the program's menus as the program does after a load (the
// whole set after a file, the entries without a usable command after the
// preference block) and takes the names the menus give. What was read is
// written again, moved about and its keys cleared.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "devtools/fuzz/support/FuzzStreams.h"
#include "devtools/fuzz/support/FuzzSupport.h"
#include "appframe/MenuManager.h"
#include "framework/streams/StreamReader.h"
#include "platform/kernel/Module.h"
#include "toolbox/FileAndResourceLayer.h"
#include "toolbox/Failure.h"
#include "imageviews/palettes/CommandSet.h"

namespace {

// The program's resources, whose menus name the commands.
void StartResources() {
  StartFuzzTarget();
  HMODULE first = LoadLibrary("KQ1.DLL"), second = LoadLibrary("KQ2.DLL");
  if (first == nullptr || second == nullptr) {
    std::fprintf(stderr, "fuzz_command_sets: the resource libraries are not beside the target\n");
    std::abort();
  }
  InitFileAndResourceLayer(first, second, GetModuleHandle(nullptr));
  // The menus are built once, as the program builds them at its start, and
  // go at the end as the program's go when it quits (with those an input's
  // commands built meanwhile).
  GetCommandName(1);
  std::atexit([] { DisposeAllMenus(); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = (StartForTheProcess(StartResources), true);
  (void)started;
  if (size < 1 || size > (1 << 20)) return 0;
  TCommandSet set;
  const bool file = data[0] % 2 == 0;
  ReadFuzzBytes(FuzzBytes(data + 1, size - 1), [&](TStreamReader& reader) {
    if (file) {
      ReadCommandSetFile(reader, set);
    } else {
      reader.ReadShort();
      ReadCommandRecords(reader, set);
    }
  });
  IgnoreFailure([&] {
    RevalidateCommandSet(set, file);
    RefreshCommandNames(set);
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
