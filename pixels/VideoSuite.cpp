/*
 * Supplies the routines for slots 0 to 11 of the suite's table. FindGammaDevice asks how a device
 * takes colour changes and keeps the device, its kind and, for a palette or gamma table, its
 * present levels in the shared gGamma. ApplyRamp8 and RestoreGamma act on that record, so a find
 * has to come first. The routines reach one another through their slots, which
 * InstallVideoRoutines must have filled.
 */
#include "pixels/VideoSuite.h"

#include <cstring>

#include "pixels/CoreSuite.h"
#include "toolbox/PaletteRecord.h"

namespace {

enum GammaDeviceKind : int16_t { kNoDevice = 0, kPaletteDevice = 1, kRampDevice = 2, kGammaTableDevice = 3 };

struct GammaDeviceState {
  void* device = nullptr;
  int16_t kind = kNoDevice;
  uint16_t saved[768] = {};
  // Set by every find.
  uint16_t stamp = 0;
  bool stampFlag = false;
};
GammaDeviceState gGamma;

void IdentityRamp(uint8_t ramp[768]) {
  for (int i = 0; i < 768; ++i) ramp[i] = uint8_t(i & 255);
}

// With this and TakesRamp8 both answering false, a find that uses the routines installed here ends
// in kPaletteDevice or kNoDevice.
bool HasGammaTable(void*) { return false; }

void GetGammaTable(void*, uint16_t* table) {
  // Times 257 repeats the byte in both halves, 0x80 giving 0x8080, so 255 reaches 65535 and a
  // shift right by 8 gives the level back.
  for (int i = 0; i < 768; ++i) table[i] = uint16_t((i & 255) * 257);
}

void SetGammaTable(void*, const uint16_t*) {}
bool TakesRamp8(void*) { return false; }
void SetRamp8(void*, const uint8_t*) {}

bool IsPaletteDevice(void*) { return VideoIsPaletteDevice(); }

int16_t FindGammaDevice(void* device, int16_t* kind) {
  RoutineEntry();
  gGamma.device = device;
  if (vide::IsPaletteDevice::Call(device)) {
    gGamma.kind = kPaletteDevice;
    vide::GetSystemPalette::Call(device, gGamma.saved);
  } else if (vide::TakesRamp8::Call(device)) {
    gGamma.kind = kRampDevice;
  } else if (vide::HasGammaTable::Call(device)) {
    gGamma.kind = kGammaTableDevice;
    vide::GetGammaTable::Call(device, gGamma.saved);
  } else {
    gGamma.kind = kNoDevice;
  }
  gGamma.stamp = 1;
  gGamma.stampFlag = true;
  *kind = gGamma.kind;
  return gGamma.kind;
}

// Whether a find has happened; the check itself sets the stamp.
bool TakeFoundStamp() {
  const bool found = gGamma.stamp == 1 && gGamma.stampFlag;
  // Later calls answer true even without a find; the kind is then still kNoDevice, so they change
  // no device.
  gGamma.stamp = 1;
  gGamma.stampFlag = true;
  return found;
}

void RestoreGamma() {
  RoutineEntry();
  if (!TakeFoundStamp()) return;
  switch (gGamma.kind) {
    case kPaletteDevice: vide::SetSystemPalette::Call(gGamma.device, gGamma.saved); break;
    // The find keeps no levels for this kind, so an identity ramp stands for the found state.
    case kRampDevice: {
      uint8_t ramp[768];
      IdentityRamp(ramp);
      vide::SetRamp8::Call(gGamma.device, ramp);
      break;
    }
    case kGammaTableDevice: vide::SetGammaTable::Call(gGamma.device, gGamma.saved); break;
    default: break;
  }
}

void GetRamp8(uint8_t* ramp) {
  RoutineEntry();
  if (gGamma.kind != kPaletteDevice) {
    IdentityRamp(ramp);
    return;
  }
  for (int i = 0; i < 768; ++i) ramp[i] = uint8_t(gGamma.saved[i] >> 8);
}

bool ApplyRamp8(const uint8_t* ramp) {
  RoutineEntry();
  if (!TakeFoundStamp()) gGamma.kind = kNoDevice;
  uint16_t table[768];
  switch (gGamma.kind) {
    case kPaletteDevice:
      for (int i = 0; i < 768; ++i) table[i] = uint16_t(ramp[i] * 257);
      vide::SetSystemPalette::Call(gGamma.device, table);
      return true;
    case kRampDevice: vide::SetRamp8::Call(gGamma.device, ramp); return true;
    case kGammaTableDevice:
      // i & ~255 is the channel's start and ramp[i] the entry within it, so the ramp works on top
      // of the found table: i = 300 with ramp[300] = 10 takes entry 256 + 10 = 266.
      for (int i = 0; i < 768; ++i) table[i] = gGamma.saved[(i & ~255) + ramp[i]];
      vide::SetGammaTable::Call(gGamma.device, table);
      return true;
    default: return false;
  }
}

}  // namespace

void InstallVideoRoutines() {
  vide::HasGammaTable::Install(&HasGammaTable);
  vide::GetGammaTable::Install(&GetGammaTable);
  vide::SetGammaTable::Install(&SetGammaTable);
  vide::TakesRamp8::Install(&TakesRamp8);
  vide::SetRamp8::Install(&SetRamp8);
  vide::IsPaletteDevice::Install(&IsPaletteDevice);
  vide::GetSystemPalette::Install(&VideoGetSystemPalette);
  vide::SetSystemPalette::Install(&VideoSetSystemPalette);
  vide::FindGammaDevice::Install(&FindGammaDevice);
  vide::RestoreGamma::Install(&RestoreGamma);
  vide::GetRamp8::Install(&GetRamp8);
  vide::ApplyRamp8::Install(&ApplyRamp8);
}
