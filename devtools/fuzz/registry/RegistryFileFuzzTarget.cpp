// Feeds arbitrary bytes to the registry stand-in as its stored file, then
// runs what the program reads from it: the document server's entries it
// checks at start-up, the class's open command, and the first paging file
// the memory settings take from the system's entries.
#include <cstdint>

#include "devtools/fuzz/support/FuzzSupport.h"
#include "platform/kernel/Registry.h"
#include "appframe/ServerRegistration.h"
#include "toolbox/MemorySettings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  StartFuzzTarget();
  {
    ScratchFile file("Registry.dat", {data, size});
    SetRegistryFile(file.ProgramPath());
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_CLASSES_ROOT, "Lumicrafter.Image", 0, 0, &key) == 0) {
      BYTE value[256];
      DWORD type = 0, length = sizeof value;
      RegQueryValueEx(key, nullptr, nullptr, &type, value, &length);
      RegCloseKey(key);
    }
    IsServerRegistered();
    ResetMemorySettings();
    GetPagingDriveOnce();
  }
  // Nothing of this input is kept for the next.
  SetRegistryFile("");
  return 0;
}
