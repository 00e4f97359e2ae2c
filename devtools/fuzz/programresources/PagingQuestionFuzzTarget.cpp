// Feeds arbitrary bytes to the start-up memory check's question, the format
// text of the stored 'WSTR' resource 1000, on a machine with a small
// paging file (the question is answered No).
#include <cstdint>

#include "devtools/fuzz/support/FuzzSupport.h"
#include "toolbox/IniFile.h"
#include "toolbox/MemoryCheck.h"
#include "toolbox/ResourceManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  StartFuzzTarget();
  static const bool ready = [] {
    GetMemoryCheckServices().measure = [] { return MemorySizes{64 << 20, 8 << 20}; };
    return true;
  }();
  (void)ready;
  ResourceContainerWriter first, second, program;
  AddStoredResource(first, FourCC("WSTR"), 1000, {data, size});
  ScratchResourceLayer layer(first, second, program);
  if (!layer.Ready()) return 0;
  // The program's INI file, empty at first: the check writes its figures.
  ScratchFile ini("Lumicrafter.ini", {});
  SetIniFilePath(ini.ProgramPath());
  CheckStartupMemory();
  SetIniFilePath("");
  return 0;
}
