/*
 * Answers the property questions of modules and lets them change the two nudge distances.
 * GetProperty tries the document and preferences first, for the host's own signature, then the
 * engine's query, and gives kPropertyNotDefined when neither knows the key. A text answer is a new
 * handle that goes to the caller, or is disposed of here when it cannot be handed over.
 */
#include "plugins/host/PropertySuite.h"

#include <cstring>

#include "framework/prefs/GeneralPreferences.h"
#include "imagedata/document/ImageDocument.h"
#include "pixels/CoreSuite.h"
#include "plugins/calls/PlugInCallbackGuard.h"
#include "plugins/host/HostRecord.h"
#include "plugins/host/HostSuites.h"
#include "toolbox/BudgetedBlocks.h"

namespace {

// The big-nudge distances are kept in 1/32 pixel: 16.16 is 11 bits more.
constexpr int kNudgeShift = 11;
constexpr int16_t kChannelsModulesSee = 3;

// The document's channel that module channel `index` names, or -1. With
// layers: the layer's colour channels, then (when the layer has
// transparency) the transparency and the layer mask, then the document's
// other channels.
int16_t ChannelForModuleIndex(const TImageDocument& document, int32_t index) {
  // The same count answers "nuch", so a module may ask for the indices from 0 to that answer less
  // one.
  if (index < 0 || index >= document.CountChannels(kChannelsModulesSee)) return -1;
  const TLayeredImage* image = document.GetLayeredImage();
  if (document.IsFlat() || image == nullptr) return int16_t(index);
  const int16_t colours = document.LayerChannelCount();
  if (index < colours) return int16_t(index);
  // With three colour channels, transparency and a mask, index 3 is the transparency, 4 the layer
  // mask, and 5 leaves a rest of 0 and so names document channel 3. Without transparency nothing
  // is taken off, and index 3 is document channel 3 itself.
  int32_t rest = index - colours;
  if (image->CurrentLayerHasTransparency(true)) {
    if (rest == 0) return kTransparencySlot;
    --rest;
    if (image->CurrentLayerHasMask()) {
      if (rest == 0) return document.GetStoredChannelCount();
      --rest;
    }
  }
  const int32_t channel = colours + rest;
  return channel < kChannelSlotCount ? int16_t(channel) : int16_t(-1);
}

// The mode modules see; -1 for a greyscale or RGB document of a depth they
// have no number for.
int32_t ModuleMode(const TImageDocument& document) {
  // Modes other than greyscale and RGB pass through unchanged, whatever the depth.
  const ImageMode mode = document.Mode();
  if (mode != kModeGrayscale && mode != kModeRGB) return mode;
  switch (document.Depth()) {
    case 8:
      return mode;
    case 16:
      return mode == kModeGrayscale ? kModuleModeGray16 : kModuleModeRGB16;
    default:
      return -1;
  }
}

// The handle's size is the only record of the length: no length byte and no ending zero is stored.
// An empty name gives a handle of size 0.
MemoryHandle NameHandle(const CountedString& name) {
  MemoryHandle handle = NewBudgetedHandle(name.Length());
  if (name.Length() > 0) std::memcpy(HandleData<uint8_t>(handle), name.Text(), size_t(name.Length()));
  return handle;
}

// The document's own answers; false sends the question on.
bool DocumentProperty(uint32_t key, int32_t index, PropertyValue& value, MemoryHandle& handle) {
  // The preferences are answered before the document is looked up, so these two keys work without
  // a target document.
  switch (key) {
    case FourCC("intp"):
      value = CurrentPreferences().interpolation + 1;
      return true;
    case FourCC("rulr"):
      value = CurrentPreferences().rulerUnits;
      return true;
    default:
      break;
  }
  TImageDocument* document = PlugInTargetDocument();
  if (document == nullptr) return false;
  switch (key) {
    case FourCC("bndH"):
      // Widened before the shift, so the result is worked out pointer-wide. A step of 48 is 1.5
      // pixels, and 48 << 11 is 98304, which is 1.5 in 16.16.
      value = PropertyValue(document->NudgeStep().h) << kNudgeShift;
      return true;
    case FourCC("bndV"):
      value = PropertyValue(document->NudgeStep().v) << kNudgeShift;
      return true;
    case FourCC("mode"): {
      const int32_t mode = ModuleMode(*document);
      // Not an error yet: GetProperty still puts the question to the engine's query.
      if (mode < 0) return false;
      value = mode;
      return true;
    }
    case FourCC("nuch"):
      value = document->CountChannels(kChannelsModulesSee);
      return true;
    case FourCC("nmch"): {
      const int16_t channel = ChannelForModuleIndex(*document, index);
      if (channel < 0) return false;
      CountedString name;
      document->GetChannelName(channel, name);
      handle = NameHandle(name);
      return true;
    }
    default:
      return false;
  }
}

int16_t GetProperty(uint32_t signature, uint32_t key, int32_t index, intptr_t* value, MemoryHandleRecord** handle) {
  PlugInCallbackGuard guard;
  // Both results are cleared before anything can fail, so a module that ignores the error finds
  // zero and null.
  if (value != nullptr) *value = 0;
  if (handle != nullptr) *handle = nullptr;
  PropertyValue answer = 0;
  // Kept outside the guarded call, so that a handle made before a failure can still be disposed
  // of.
  MemoryHandle made = nullptr;
  const int16_t error = RunGuarded([&] {
    bool known = signature == FourCC("8RUZ") && DocumentProperty(key, index, answer, made);
    if (!known) known = core::QueryEngineProperty::Call(signature, key, &answer);
    if (!known) RaiseFailure(kPropertyNotDefined, 0);
  });
  if (error != 0) {
    DisposeBudgetedHandle(made);
    return error;
  }
  if (value != nullptr) *value = answer;
  if (handle != nullptr)
    *handle = made;
  else
    DisposeBudgetedHandle(made);
  return 0;
}

// Only the two nudge keys can be set; index and handle are ignored. The value is cut to 32 bits
// and widened to 64 before 1024, half a step, is added, so the sum cannot overflow: 1023 is stored
// as 0, 1024 as 1 and 98304 as 48.
int16_t SetProperty(uint32_t signature, uint32_t key, int32_t, intptr_t value, MemoryHandleRecord*) {
  PlugInCallbackGuard guard;
  TImageDocument* document = PlugInTargetDocument();
  if (signature != FourCC("8RUZ") || document == nullptr || (key != FourCC("bndH") && key != FourCC("bndV")))
    return kPropertyNotDefined;
  // The 16.16 distance rounded to 1/32 pixel.
  const auto stored = int32_t((int64_t(int32_t(value)) + 1024) >> kNudgeShift);
  (key == FourCC("bndH") ? document->NudgeStep().h : document->NudgeStep().v) = stored;
  return 0;
}

}  // namespace

// Only bare addresses are stored, so the compiler does not check them against the types in
// property_suite; a changed signature must be changed there too.
void FillPropertySuite() {
  HostSuite& suite = PropertySuite();
  suite.SetProcedure(1, AddressOf(&GetProperty));
  suite.SetProcedure(2, AddressOf(&SetProperty));
}
