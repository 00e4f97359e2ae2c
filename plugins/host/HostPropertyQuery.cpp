/*
 * Answers (signature, key) questions about the host with a number or an address, both carried in
 * one pointer-wide value. QueryHostProperty sorts by signature: one goes straight to the pixel
 * library's query, the other tries the constants held here and falls back to that same query, and
 * the rest get false. InstallHostPropertyQuery makes this reachable, from the pixel services
 * directly and from the engine's property hook by way of the 'core' routine.
 */
#include "plugins/host/HostPropertyQuery.h"

#include "pixels/ArithmeticTables.h"
#include "pixels/BlendTables.h"
#include "pixels/FilterState.h"
#include "pixels/HypotTable.h"
#include "pixels/PixelServices.h"
#include "plugins/host/HostRecord.h"
#include "plugins/host/HostSuites.h"
#include "toolbox/EngineServices.h"

namespace {

template <class T>
PropertyValue Address(const T* table) {
  return reinterpret_cast<PropertyValue>(table);
}

// The "8RUZ" keys that are not the routine library's own.
bool HostConstant(uint32_t key, PropertyValue& value) {
  switch (key) {
    case FourCC("CBMS"):
      value = kLargestInternalClip;
      return true;
    case FourCC("LGWs"):
    case FourCC("pidy"):
    case FourCC("vmcp"):
      value = 1;
      return true;
    case FourCC("PiBS"):
      value = PropertyValue(BufferSuite().Address());
      return true;
    case FourCC("PiHS"):
      value = PropertyValue(HandleSuite().Address());
      return true;
    case FourCC("arch"):
      value = PropertyValue(FourCC("wx86"));
      return true;
    case FourCC("vers"):
      value = kHostVersion;
      return true;
    case FourCC("prev"):
      value = kPreviewLongestSide;
      return true;
    case FourCC("opdg"):
      value = 1700;
      return true;
    case FourCC("kref"):
      value = 25;
      return true;
    case FourCC("dgff"):
      value = 1400;
      return true;
    case FourCC("pevt"):
      // Read when the question is asked, so the answer is 0, still with true, until the word has
      // been filled.
      value = PropertyValue(HostServices().words[kProcessEventWord]);
      return true;
    case FourCC("hpot"):
      value = Address(HypotTable().data());
      return true;
    case FourCC("dmid"):
      value = Address(PixelTables().displayBank);
      return true;
    case FourCC("bmid"):
      value = Address(PixelTables().blendBank);
      return true;
    case FourCC("dbsl"):
      value = Address(DodgeScaleTable.data());
      return true;
    // The area filters' state: the cells that set their parameters and
    // scratch buffers, the parameter record and its second word.
    case FourCC("nsed"):
      value = Address(&filt::SetFilterParams::Cell());
      return true;
    case FourCC("nsew"):
      value = Address(&filt::SetScratchBuffer::Cell());
      return true;
    case FourCC("nsep"):
      value = Address(&Filter().params);
      return true;
    case FourCC("nsel"):
      // The second word itself, as it stands now; "nsep" gives the record's address instead,
      // through which later changes can be seen.
      value = Filter().params.p2;
      return true;
    default:
      return false;
  }
}

}  // namespace

bool QueryHostProperty(uint32_t signature, uint32_t key, PropertyValue* value) {
  if (value == nullptr) return false;
  if (signature == FourCC("8BXM")) return QueryPixelProperty(signature, key, value);
  if (signature != FourCC("8RUZ")) return false;
  PropertyValue answer = 0;
  if (HostConstant(key, answer)) {
    *value = answer;
    return true;
  }
  // The product, division and luminance tables and the memory alignment.
  return QueryPixelProperty(signature, key, value);
}

void InstallHostPropertyQuery() {
  PixelServices().queryHostProperty = &QueryHostProperty;
  // The hook passes the key first and the signature second, while the routine wants the signature
  // first.
  GetEngineServiceHooks().getProperty = [](uint32_t key, uint32_t signature, int32_t* value) {
    PropertyValue answer = 0;
    if (!core::QueryEngineProperty::Call(signature, key, &answer)) return false;
    // A caller may pass null to learn only whether the key is known; the local answer is needed
    // for that, since QueryHostProperty refuses a null pointer.
    if (value != nullptr) *value = int32_t(answer);
    return true;
  };
}
