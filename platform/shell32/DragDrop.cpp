/*
 * Packs dropped paths and their point into one global memory block and reads them back from it. A
 * drop finds the accepting window, builds the block in that window's client coordinates and posts
 * its handle, which the receiver queries and then finishes. Each query parses the block afresh
 * through ReadNames. The set of posted handles serves only the count of open drops, so a block
 * from MakeDropFiles alone can be queried and finished too.
 */
#include "platform/shell32/DragDrop.h"

#include <algorithm>
#include <cstring>
#include <set>

#include "platform/user/Message.h"
#include "platform/user/WindowManager.h"

namespace {

constexpr size_t kHeaderSize = 20;

std::set<HDROP>& Posted() {
  static std::set<HDROP> posted;
  return posted;
}

// Stores the low byte first whatever the machine's own order; GetLittle is the inverse.
void PutLittle(uint8_t* at, uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = uint8_t(value >> (8 * i));
}
uint32_t GetLittle(const uint8_t* at) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= uint32_t(at[i]) << (8 * i);
  return v;
}

// The block's names, read within its bounds; false for anything that is not
// a block of narrow names.
bool ReadNames(HDROP drop, std::vector<std::string>* names, POINT* point) {
  const size_t size = GlobalSize(drop);
  if (size < kHeaderSize) return false;
  const auto* bytes = static_cast<const uint8_t*>(GlobalLock(drop));
  if (bytes == nullptr) return false;
  const uint32_t offset = GetLittle(bytes);
  const bool wide = GetLittle(bytes + 16) != 0;
  // The names must begin after the header and inside the block, which also keeps the first memchr
  // below within bounds.
  bool good = !wide && offset >= kHeaderSize && offset < size;
  if (good && point != nullptr) *point = POINT{LONG(int32_t(GetLittle(bytes + 4))), LONG(int32_t(GetLittle(bytes + 8)))};
  for (size_t at = offset; good && names != nullptr;) {
    const auto* end = static_cast<const uint8_t*>(std::memchr(bytes + at, 0, size - at));
    if (end == nullptr) {
      good = false;
      break;
    }
    const size_t length = size_t(end - (bytes + at));
    if (length == 0) break;
    names->emplace_back(reinterpret_cast<const char*>(bytes + at), length);
    at += length + 1;
    // Reaching the end without meeting an empty name means the closing zero byte is missing, so
    // the block is refused.
    if (at >= size) good = false;
  }
  GlobalUnlock(drop);
  return good;
}

}  // namespace

HDROP MakeDropFiles(const std::vector<std::string>& paths, POINT point) {
  // The extra 1 is the zero byte that closes the list: paths of 4 and 5 bytes take 20 + 1 + 5 + 6
  // = 32 bytes.
  size_t size = kHeaderSize + 1;
  for (const std::string& path : paths) size += path.size() + 1;
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_DDESHARE, size);
  auto* bytes = block != nullptr ? static_cast<uint8_t*>(GlobalLock(block)) : nullptr;
  if (bytes == nullptr) {
    if (block != nullptr) GlobalFree(block);
    return nullptr;
  }
  PutLittle(bytes, uint32_t(kHeaderSize));
  PutLittle(bytes + 4, uint32_t(point.x));
  PutLittle(bytes + 8, uint32_t(point.y));
  size_t at = kHeaderSize;
  for (const std::string& path : paths) {
    std::memcpy(bytes + at, path.data(), path.size());
    // The byte stepped over is already zero from GMEM_ZEROINIT and ends the name.
    at += path.size() + 1;
  }
  GlobalUnlock(block);
  return block;
}

UINT DragQueryFile(HDROP drop, UINT index, LPSTR buffer, UINT size) {
  std::vector<std::string> names;
  if (!ReadNames(drop, &names, nullptr)) return 0;
  if (index == 0xFFFFFFFFu) return UINT(names.size());
  if (index >= names.size()) return 0;
  const std::string& path = names[index];
  if (buffer == nullptr) return UINT(path.size());
  if (size == 0) return 0;
  const size_t n = std::min(path.size(), size_t(size) - 1);
  std::memcpy(buffer, path.data(), n);
  buffer[n] = 0;
  return UINT(n);
}

BOOL DragQueryPoint(HDROP drop, POINT* point) {
  if (point == nullptr) return FALSE;
  return ReadNames(drop, nullptr, point) ? TRUE : FALSE;
}

void DragFinish(HDROP drop) {
  if (drop == nullptr || GlobalSize(drop) == 0) return;
  Posted().erase(drop);
  GlobalFree(drop);
}

bool InjectFileDrop(POINT screen, const std::vector<std::string>& paths) {
  HWND target = WindowFromPoint(screen);
  // Only a child window passes the search on to its parent. A top-level window that does not
  // accept files ends it, since GetParent could give its owner instead.
  while (target != nullptr && !(GetWindowLongPtr(target, GWL_EXSTYLE) & WS_EX_ACCEPTFILES))
    target = (GetWindowLongPtr(target, GWL_STYLE) & WS_CHILD) ? GetParent(target) : nullptr;
  if (target == nullptr) return false;
  POINT client = screen;
  ScreenToClient(target, &client);
  HDROP drop = MakeDropFiles(paths, client);
  if (drop == nullptr) return false;
  Posted().insert(drop);
  // A message that was not posted has no receiver to free the block.
  if (!PostMessage(target, WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0)) {
    DragFinish(drop);
    return false;
  }
  return true;
}

int OpenDropRecords() {
  // Blocks freed some other way are forgotten.
  auto& posted = Posted();
  for (auto it = posted.begin(); it != posted.end();) it = GlobalSize(*it) == 0 ? posted.erase(it) : std::next(it);
  return int(posted.size());
}
