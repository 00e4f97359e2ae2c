// Feeds arbitrary bytes to the plug-in cache reader as the end of the
// general preferences block; what it accepts is written and read again,
// which must give the same entries.
#include <cstdint>
#include <cstdlib>

#include "devtools/fuzz/support/FuzzSupport.h"
#include "plugins/discovery/PlugInCache.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  StartFuzzTarget();
  const auto entries = ReadPlugInCache(FuzzBytes(data, size));
  if (!entries) return 0;
  const std::vector<uint8_t> written = WritePlugInCache(*entries);
  const auto again = ReadPlugInCache(written);
  if (!again || again->Count() != entries->Count() || WritePlugInCache(*again) != written) std::abort();
  return 0;
}
