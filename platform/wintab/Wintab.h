#pragma once
// The tablet interface ("Wintab32"). There is no tablet on this machine: until
// a stand-in device is installed the library counts as absent and every call
// answers 0. Tests install a device and queue its packets.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gdi/GdiTypes.h"
#include "platform/kernel/Win32Types.h"

using HCTX = void*;

// Categories and indices of WTInfoA that the program asks.
constexpr UINT WTI_DEFSYSCTX = 4;
constexpr UINT WTI_DEVICES = 100;  // + device number
constexpr UINT WTI_CURSORS = 200;  // + cursor number
constexpr UINT DVC_NAME = 1;
constexpr UINT DVC_NPRESSURE = 15;
constexpr UINT CSR_BUTTONMAP = 7;
constexpr UINT CSR_NPBUTTON = 9;
constexpr UINT CSR_NPBTNMARKS = 10;

// Packet data bits.
constexpr uint32_t PK_CURSOR = 0x0020;
constexpr uint32_t PK_BUTTONS = 0x0040;
constexpr uint32_t PK_X = 0x0080;
constexpr uint32_t PK_Y = 0x0100;
constexpr uint32_t PK_NORMAL_PRESSURE = 0x0400;

struct AXIS {
  int32_t axMin = 0;
  int32_t axMax = 0;
  UINT axUnits = 0;
  int32_t axResolution = 0;
};

// The parts of a context record the program reads or sets.
struct LOGCONTEXTA {
  UINT lcDevice = 0;
  uint32_t lcPktData = 0;
  uint32_t lcPktMode = 0;
  uint32_t lcMoveMask = 0;
  uint32_t lcBtnDnMask = 0;
  uint32_t lcBtnUpMask = 0;
  int32_t lcOutOrgX = 0;
  int32_t lcOutOrgY = 0;
  int32_t lcOutExtX = 0;
  int32_t lcOutExtY = 0;
};

// The packet the program asks for: five 32-bit fields in this order.
struct WintabPacket {
  UINT cursor = 0;
  uint32_t buttons = 0;
  int32_t x = 0;
  int32_t y = 0;
  UINT normalPressure = 0;
};

UINT WTInfoA(UINT category, UINT index, void* output);
HCTX WTOpenA(HWND window, LOGCONTEXTA* context, BOOL enable);
BOOL WTClose(HCTX context);
int WTPacketsGet(HCTX context, int maximum, void* packets);
BOOL WTGetA(HCTX context, LOGCONTEXTA* context_out);
BOOL WTQueueSizeSet(HCTX context, int size);

// ---- The stand-in device ----
struct WintabDeviceStandIn {
  std::string name = "Stand-in Tablet";
  AXIS pressure{0, 1023, 0, 0};
  // The logical button of normal pressure and the button map of every cursor.
  uint8_t pressureButton = 0;
  std::vector<uint8_t> buttonMap = {0, 1, 2, 3, 4, 5, 6, 7};
  UINT releaseMark = 0;
  UINT pressMark = 0;
};
// Installs a copy of the device (the library becomes present); none removes it.
void SetWintabStandIn(const WintabDeviceStandIn* device);
// Adds a packet to the open context's queue (dropped without an open context
// or when the queue is full).
void QueueWintabPacket(const WintabPacket& packet);
// The context record last given to WTOpenA, the queue size asked for and
// whether a context is open.
const LOGCONTEXTA& WintabOpenedContext();
int WintabQueueSize();
bool WintabContextOpen();
