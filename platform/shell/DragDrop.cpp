/*
 * Drop records live on the heap, and their addresses travel as the WPARAM of WM_DROPFILES. A set
 * holds the address of each live record: a drop adds one, the queries look a handle up there
 * before reading it, and finishing the drop removes and deletes it.
 */
#include "platform/shell/DragDrop.h"

#include <algorithm>
#include <cstring>
#include <set>

#include "platform/user/Message.h"
#include "platform/user/Window.h"

struct DropRecord {
  std::vector<std::string> paths;
  POINT point{0, 0};
};

namespace {
std::set<DropRecord*>& Records() {
  static std::set<DropRecord*> records;
  return records;
}
// Compares the address without following it, so a finished handle can be tested without touching
// freed memory.
bool Valid(HDROP drop) { return drop != nullptr && Records().count(drop) != 0; }
}  // namespace

UINT DragQueryFile(HDROP drop, UINT index, LPSTR buffer, UINT size) {
  if (!Valid(drop)) return 0;
  if (index == 0xFFFFFFFFu) return UINT(drop->paths.size());
  if (index >= drop->paths.size()) return 0;
  const std::string& path = drop->paths[index];
  if (buffer == nullptr) return UINT(path.size());
  if (size == 0) return 0;
  // One byte is kept for the ending zero: a size of 5 copies at most 4 bytes.
  const size_t n = std::min(path.size(), size_t(size) - 1);
  std::memcpy(buffer, path.data(), n);
  buffer[n] = 0;
  return UINT(n);
}

BOOL DragQueryPoint(HDROP drop, POINT* point) {
  if (!Valid(drop) || point == nullptr) return FALSE;
  *point = drop->point;
  return TRUE;
}

void DragFinish(HDROP drop) {
  if (!Valid(drop)) return;
  Records().erase(drop);
  delete drop;
}

bool InjectFileDrop(POINT screen, const std::vector<std::string>& paths) {
  HWND target = WindowFromPoint(screen);
  while (target != nullptr && !(GetWindowLongPtr(target, GWL_EXSTYLE) & WS_EX_ACCEPTFILES))
    target = (GetWindowLongPtr(target, GWL_STYLE) & WS_CHILD) ? GetParent(target) : nullptr;
  if (target == nullptr) return false;
  auto* record = new DropRecord{paths, screen};
  ScreenToClient(target, &record->point);
  Records().insert(record);
  // Without a posted message no window will finish the record, so it is freed here.
  if (!PostMessage(target, WM_DROPFILES, reinterpret_cast<WPARAM>(record), 0)) {
    DragFinish(record);
    return false;
  }
  return true;
}

int OpenDropRecords() { return int(Records().size()); }
