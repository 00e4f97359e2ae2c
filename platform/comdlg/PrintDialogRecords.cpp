// The printer records of the print dialogs in global memory: DEVNAMES with
// its texts and DEVMODE.
#include <cstring>

#include "platform/comdlg/PrintDialog.h"
#include "platform/kernel/GlobalMemory.h"

// Copies printer texts and settings into global memory blocks and back out into ordinary strings
// and structs. A block stays locked only while its bytes are copied, so no pointer into it
// outlives a call. The caller keeps the handle until FreePrintHandle.
HANDLE MakeDevNames(const std::string& device, const std::string& output, bool isDefault) {
  const std::string driver = "WINSPOOL";
  const size_t size = sizeof(DEVNAMES) + driver.size() + device.size() + output.size() + 3;
  // The offsets are 16-bit, so a block they could not span is refused with null.
  if (size > 0xFFFF) return nullptr;
  HGLOBAL names = GlobalAlloc(GHND, size);
  auto* block = static_cast<uint8_t*>(GlobalLock(names));
  if (block == nullptr) return names;
  DEVNAMES head{};
  // Offsets count from the block's start and step over each terminating zero: device "Laser" and
  // output "LPT1:" give 8, 17 and 23 in 29 bytes.
  head.wDriverOffset = WORD(sizeof(DEVNAMES));
  head.wDeviceOffset = WORD(head.wDriverOffset + driver.size() + 1);
  head.wOutputOffset = WORD(head.wDeviceOffset + device.size() + 1);
  head.wDefault = isDefault ? 1 : 0;
  std::memcpy(block, &head, sizeof head);
  std::memcpy(block + head.wDriverOffset, driver.c_str(), driver.size() + 1);
  std::memcpy(block + head.wDeviceOffset, device.c_str(), device.size() + 1);
  std::memcpy(block + head.wOutputOffset, output.c_str(), output.size() + 1);
  GlobalUnlock(names);
  return names;
}

std::string DevNamesText(HANDLE names, int which) {
  if (names == nullptr) return {};
  const size_t size = GlobalSize(names);
  const auto* block = static_cast<const uint8_t*>(GlobalLock(names));
  if (block == nullptr) return {};
  std::string text;
  if (size >= sizeof(DEVNAMES)) {
    DEVNAMES head;
    std::memcpy(&head, block, sizeof head);
    const WORD offset = which == 0 ? head.wDriverOffset : which == 1 ? head.wDeviceOffset : head.wOutputOffset;
    // An offset past the end gives an empty text, and a missing terminator stops at the block's
    // size.
    for (size_t i = offset; i < size && block[i] != 0; ++i) text += char(block[i]);
  }
  GlobalUnlock(names);
  return text;
}

HANDLE MakeDevMode(const DEVMODE& mode) {
  HGLOBAL block = GlobalAlloc(GHND, sizeof(DEVMODE));
  if (void* data = GlobalLock(block)) {
    std::memcpy(data, &mode, sizeof mode);
    GlobalUnlock(block);
  }
  return block;
}

bool ReadDevMode(HANDLE block, DEVMODE& mode) {
  // A larger block passes, but only its leading DEVMODE is copied; on failure mode stays
  // untouched.
  if (block == nullptr || GlobalSize(block) < sizeof(DEVMODE)) return false;
  const void* data = GlobalLock(block);
  if (data == nullptr) return false;
  std::memcpy(&mode, data, sizeof mode);
  GlobalUnlock(block);
  return true;
}

void FreePrintHandle(HANDLE block) {
  if (block != nullptr) GlobalFree(block);
}
