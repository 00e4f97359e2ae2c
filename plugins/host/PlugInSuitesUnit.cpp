/*
 * Prepares what modules reach through the host record: a locked global block with the main frame
 * window's handle, and the addresses of the filled suites. Init makes the block before it fills
 * the suites, and Terminate frees it before the base unit ends. The block's handle and its locked
 * address are set and cleared together, so PlatformData gives null whenever there is no block.
 */
#include "plugins/host/PlugInSuitesUnit.h"

#include <cstring>

#include "platform/kernel/GlobalMemory.h"
#include "platform/user/WindowTypes.h"
#include "plugins/host/ChannelPortSuite.h"
#include "plugins/host/ColorServices.h"
#include "plugins/host/HostProcedure.h"
#include "plugins/host/HostPropertyQuery.h"
#include "plugins/host/HostRecord.h"
#include "plugins/host/HostSuites.h"
#include "plugins/host/ImageServicesSuite.h"
#include "plugins/host/PixelMapRecord.h"
#include "plugins/host/PropertySuite.h"
#include "plugins/host/RunCallbacks.h"
#include "plugins/resources/PseudoResourceSuite.h"
#include "appframe/AppFrameGlobals.h"

namespace {

HGLOBAL gHolder = nullptr;
void* gPlatformData = nullptr;

}  // namespace

void* AllocateMainWindowHolder() {
  // A second call replaces the block instead of leaking it; an address handed out earlier is then
  // no longer valid.
  FreeMainWindowHolder();
  gHolder = GlobalAlloc(GHND, sizeof(HWND));
  if (gHolder == nullptr) return nullptr;
  gPlatformData = GlobalLock(gHolder);
  // A block that cannot be locked is freed at once, so gHolder is not left set without an address
  // to go with it.
  if (gPlatformData == nullptr) {
    GlobalFree(gHolder);
    gHolder = nullptr;
    return nullptr;
  }
  HWND frame = GetFrameWindow();
  // The block holds a copy of the handle taken now; a frame window made later shows up only after
  // another call.
  std::memcpy(gPlatformData, &frame, sizeof frame);
  return gPlatformData;
}

void FreeMainWindowHolder() {
  // Makes a repeated call harmless, as well as the first one from AllocateMainWindowHolder.
  if (gHolder == nullptr) return;
  GlobalUnlock(gHolder);
  GlobalFree(gHolder);
  gHolder = nullptr;
  gPlatformData = nullptr;
}

void* PlatformData() { return gPlatformData; }

void SetUpPlugInSuites() {
  FillHandleSuite();
  FillBufferSuite();
  FillPseudoResourceSuite();
  FillPropertySuite();
  FillImageServicesSuite();
  FillHostProcedure();
  FillDisplayPixelsProcedure();
  FillColourServicesProcedure();
  FillRunCallbacks();
  InstallChannelPortCells();
  InstallHostPropertyQuery();
  auto& words = HostServices().words;
  words[kBufferSuiteWord] = BufferSuite().Address();
  words[kPseudoResourceSuiteWord] = PseudoResourceSuite().Address();
  words[kHandleSuiteWord] = HandleSuite().Address();
  words[kPropertySuiteWord] = PropertySuite().Address();
  words[kImageServicesSuiteWord] = ImageServicesSuite().Address();
}

PlugInSuitesUnit::PlugInSuitesUnit() : TInitTermPrefsUnit(kNoFourCC, 1, "plugin-call") {}

void PlugInSuitesUnit::Init() {
  TInitTermPrefsUnit::Init();
  AllocateMainWindowHolder();
  SetUpPlugInSuites();
}

void PlugInSuitesUnit::Terminate() {
  FreeMainWindowHolder();
  TInitTermPrefsUnit::Terminate();
}

PlugInSuitesUnit& ThePlugInSuitesUnit() {
  static PlugInSuitesUnit unit;
  return unit;
}
