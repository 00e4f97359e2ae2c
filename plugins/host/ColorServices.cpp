/*
 * Answers a module's colour request from one record that carries both the question and the reply.
 * ColourServices wraps the record in a view and Serve does the rest: it checks the request,
 * obtains a colour from the picker, the given components, the screen or the paint colours, and
 * writes it back in the result space. Every source ends in the same TColorValue, so the reply is
 * built in one place. The picker, the sampling and the paint colours run under RunGuarded, whose
 * non-zero code becomes the answer.
 */
#include "plugins/host/ColorServices.h"

#include <algorithm>
#include <array>
#include <string>

#include "color/ColorPicker.h"
#include "color/PaintColors.h"
#include "plugins/calls/PlugInCallbackGuard.h"
#include "plugins/host/HostProcedure.h"
#include "plugins/host/HostRecord.h"
#include "plugins/host/ImageServicesSuite.h"
#include "toolbox/FileErrors.h"

namespace {

// These are indices into kColourServicesFields and must keep its order. The four components are
// reached as kFirstComponent + 0 to 3, so the next name skips four places, from 7 to 11.
enum Field : uint8_t {
  kSize,
  kSelector,
  kSourceSpace,
  kResultSpace,
  kZeroOut,
  kReserved12,
  kReserved16,
  kFirstComponent,
  kReserved28 = kFirstComponent + 4,
  kSelectorData
};
enum Selector : int16_t { kChoose, kConvert, kSample, kPaintColour };
enum Space : int16_t { kRGB, kHSB, kCMYK, kLab, kGray, kHSL, kXYZ };

// The record's space for each colour-space code of a colour value (0 to 12).
constexpr std::array<int16_t, 13> kNaturalSpace = {kRGB, kHSB, kCMYK, kLab, kCMYK, kCMYK, kLab,
                                                   kLab, kGray, kCMYK, kLab, kLab, kGray};
constexpr int32_t kXYZScale = 4096;

using View = RecordView<std::size(kColourServicesFields)>;

int16_t NaturalSpace(const TColorValue& colour) {
  // A code outside the table, negative ones included, counts as Lab, so the index below stays in
  // range.
  if (colour.space < 0 || colour.space >= int16_t(kNaturalSpace.size())) return kLab;
  return kNaturalSpace[size_t(colour.space)];
}

// The components' low bytes.
std::array<uint8_t, 4> Components(const View& r) {
  std::array<uint8_t, 4> c{};
  for (size_t i = 0; i < 4; ++i) c[i] = uint8_t(r.Get(kFirstComponent + i));
  return c;
}

// The source colour of selectors 0 and 1; false for a space not served.
bool ReadSource(int16_t space, const std::array<uint8_t, 4>& c, TColorValue& colour) {
  switch (space) {
    case kRGB:
      colour.SetRGB8(c[0], c[1], c[2]);
      return true;
    // Both spaces go through the same hue, saturation and lightness setter, as they do on the way
    // out in Result.
    case kHSB:
    case kHSL:
      colour.SetHSL8(c[0], c[1], c[2]);
      return true;
    case kGray:
      colour.SetGrayLevel(c[0]);
      return true;
    default:
      return false;
  }
}

// The result in the space: how many components it gives; 0 for a space not
// served.
int Result(int16_t space, const TColorValue& colour, std::array<uint8_t, 4>& out) {
  switch (space) {
    case kRGB: {
      const Levels8 rgb = colour.GetRGB8();
      out[0] = rgb.r, out[1] = rgb.g, out[2] = rgb.b;
      return 3;
    }
    case kHSB:
    case kHSL: {
      const Hsx8 hsl = colour.GetHSL8();
      out[0] = hsl.h, out[1] = hsl.s, out[2] = hsl.x;
      return 3;
    }
    case kGray:
      out[0] = colour.GetGrayLevel();
      return 1;
    case kXYZ: {
      const Tristimulus xyz = colour.GetXYZ();
      const int16_t parts[3] = {xyz.x, xyz.y, xyz.z};
      // Adding half the scale before dividing rounds to nearest: 2048 gives (522240 + 2048) / 4096
      // = 128. A full 4096 gives 255, and the clamp holds negative or larger parts within a byte.
      for (size_t i = 0; i < 3; ++i) out[i] = uint8_t(std::clamp((int32_t(parts[i]) * 255 + kXYZScale / 2) / kXYZScale, 0, 255));
      return 3;
    }
    default:
      return 0;
  }
}

std::string PromptAt(const uint8_t* counted) {
  if (counted == nullptr) return {};
  // The first byte is the length and the text follows it without needing a terminator, so at most
  // 255 characters are read.
  return std::string(reinterpret_cast<const char*>(counted + 1), counted[0]);
}

int16_t Serve(View& r) {
  const auto selector = int16_t(r.Get(kSelector));
  // The selector is judged before the size, so an unknown one answers kRequestNotSupported even
  // when the size field is too small.
  if (selector < kChoose || selector > kPaintColour) return kRequestNotSupported;
  if (r.Get(kSize) < kColourServicesLayout.size) return kParamErr;
  // A conversion has to name its target; the natural space can be asked for only with the other
  // selectors.
  if (selector == kConvert && r.Get(kResultSpace) == -1) return kParamErr;
  const std::array<uint8_t, 4> entry = Components(r);
  TColorValue colour;
  if (selector == kChoose || selector == kConvert) {
    if (!ReadSource(int16_t(r.Get(kSourceSpace)), entry, colour)) return kRequestNotSupported;
    if (r.Get(kReserved12) != 0) return kParamErr;
  }
  // A conversion matches none of these branches: the colour read from the record goes straight on
  // to the result.
  if (selector == kChoose) {
    bool chosen = false;
    const int16_t error = RunGuarded(
        [&] { chosen = RunColorPicker(PromptAt(r.Pointer<const uint8_t>(kSelectorData)), colour, nullptr, false); });
    if (error != 0) return error;
    if (!chosen) return kUserCancelled;
  } else if (selector == kSample) {
    const auto* point = r.Pointer<const int16_t>(kSelectorData);
    if (point == nullptr) return kParamErr;
    bool found = false;
    const int16_t error = RunGuarded([&] { found = SampleColourUnderScreenPoint({point[0], point[1]}, false, colour); });
    if (error != 0) return error;
    if (!found) return kNoColourFound;
  } else if (selector == kPaintColour) {
    // For this selector the pointer field carries a plain number, 0 or 1, and is never followed.
    const int64_t which = r.Get(kSelectorData);
    if (which != 0 && which != 1) return kRequestNotSupported;
    TColorValue foreground, background;
    const int16_t error = RunGuarded([&] { GetBothPaintColors(foreground, background); });
    if (error != 0) return error;
    colour = which == 0 ? foreground : background;
  }
  // The space is written back before it is known to be served. A colour of space code 4 maps to
  // CMYK, so the record then holds 2 and the request still answers kRequestNotSupported below.
  if (r.Get(kResultSpace) == -1) r.Set(kResultSpace, NaturalSpace(colour));
  r.Set(kZeroOut, 0);
  // The components the space does not give keep what the module put there
  // (selectors 0 and 1); the sampled and paint colours give 0 there.
  std::array<uint8_t, 4> out{};
  // Converting 10, 20, 30, 40 to greyscale replaces only the first value, so 20, 30 and 40 go back
  // unchanged.
  if (selector == kChoose || selector == kConvert) out = entry;
  if (Result(int16_t(r.Get(kResultSpace)), colour, out) == 0) return kRequestNotSupported;
  if (r.Get(kReserved16) != 0 || r.Get(kReserved28) != 0) return kParamErr;
  // The components are stored only after the last check, so a refused or cancelled request leaves
  // the module's values as they were.
  for (size_t i = 0; i < 4; ++i) r.Set(kFirstComponent + i, out[i]);
  return 0;
}

}  // namespace

int16_t ColourServices(void* record) {
  PlugInCallbackGuard guard;
  if (record == nullptr) return kParamErr;
  View r(kColourServicesLayout, record);
  return Serve(r);
}

void FillColourServicesProcedure() { HostServices().words[kColourServicesWord] = AddressOf(&ColourServices); }
