// Feeds arbitrary bytes to the readers of plug-in property lists. The input
// is cut at "--8<--" into: a property list (validated, looked up, made into
// a module whose properties are read), an old-style information block
// (converted for the kind chosen by its first byte), and an adapter index
// and adapter property list (searched for a category and a name).
#include <cstdint>
#include <memory>
#include <string>

#include "devtools/fuzz/support/FuzzSupport.h"
#include "plugins/modules/ModuleCreation.h"
#include "plugins/modules/OldStyleInfo.h"
#include "plugins/modules/PlugInFile.h"
#include "plugins/modules/PlugInKinds.h"
#include "plugins/modules/PlugInModule.h"
#include "plugins/modules/PropertyList.h"

namespace {

constexpr FourCharCode kKeys[] = {FourCC("kind"), FourCC("name"), FourCC("catg"), FourCC("vers"), FourCC("prty"),
                                  FourCC("mode"), FourCC("host"), FourCC("wx86"), FourCC("fx86"), FourCC("fici"),
                                  FourCC("expf"), FourCC("fmtf"), FourCC("RdTy"), FourCC("RdEx"), FourCC("fftT"),
                                  FourCC("fftE"), FourCC("fmTC"), FourCC("mxch"), FourCC("mxsz")};

void ReadModule(PropertyList list) {
  auto module = CreateModuleFromPiPL(nullptr, std::make_shared<PlugInFile>(nullptr, 0), list);
  if (module == nullptr) return;
  CountedString text;
  module->GetName(text);
  module->GetCategory(text);
  module->VersionAtLeast(1, 0);
  module->SupportsMode(3, 8);
  module->MatchTypePair(FourCC("RdTy"), 0, FourCC("TIFF"), FourCC("8RUZ"));
  module->MatchTypePair(FourCC("fftT"), 0, FourCC("JPEG"), FourCC("    "));
  IgnoreFailure([&] {
    int32_t value = 0;
    bool set = false;
    module->GetLongProperty(FourCC("prty"), 0, value);
    module->GetPropertyBit(FourCC("fmtf"), 0, 3, set);
    module->GetPropertyBit(FourCC("expf"), 0, 0, set);
  });
}

void ReadList(FuzzBytes bytes) {
  const PropertyList list(bytes.begin(), bytes.end());
  // The look-ups stay inside the block whether or not it is valid.
  for (FourCharCode key : kKeys) FindPiPLProperty(list, kHostVendor, key, 0);
  for (int32_t i = 0; i < 64 && GetPiPLPropertyAt(list, i); ++i) {
  }
  if (ValidatePiPL(list)) ReadModule(list);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  StartFuzzTarget();
  const std::vector<FuzzBytes> parts = SplitFuzzInput(data, size);
  ReadList(parts[0]);
  if (parts.size() > 1) {
    FuzzBytes block = parts[1];
    const PlugInKind& kind = kPlugInKindTable[size_t(FuzzChoice(block, int(kPlugInKindTable.size())))];
    AdapterResources adapters;
    if (parts.size() > 3) {
      adapters.index.assign(parts[2].begin(), parts[2].end());
      adapters.properties.assign(parts[3].begin(), parts[3].end());
    }
    const bool withAdapters = parts.size() > 3 && ValidatePiPL(adapters.properties);
    if (auto list =
            ConvertPiMIToPiPL(kind.code, 16000, block, "Category", "Name", false, withAdapters ? &adapters : nullptr))
      ReadModule(*list);
    if (withAdapters) {
      PropertyList appended = NewEmptyPiPL();
      IgnoreFailure([&] { AppendAdapterProperties(adapters, "Category", "Name", appended); });
    }
  }
  return 0;
}
