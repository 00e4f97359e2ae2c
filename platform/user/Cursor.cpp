#include "platform/user/Cursor.h"

#include <map>
#include <memory>
#include <utility>

#include "platform/kernel/Resource.h"

struct HICON__ {
  HINSTANCE module = nullptr;
  uintptr_t id = 0;
  std::string name;
};

namespace {

struct CursorState {
  std::map<std::pair<HINSTANCE, uintptr_t>, std::unique_ptr<HICON__>> cursors;
  HCURSOR current = nullptr;
  int displayCount = 0;
  int changes = 0;
};

CursorState& State() {
  static CursorState state;
  return state;
}

const char* SystemCursorName(uintptr_t id) {
  switch (id) {
    case 32512: return "arrow";
    case 32513: return "ibeam";
    case 32514: return "wait";
    case 32515: return "cross";
    case 32516: return "uparrow";
    case 32640: return "size";
    case 32641: return "icon";
    case 32642: return "sizenwse";
    case 32643: return "sizenesw";
    case 32644: return "sizewe";
    case 32645: return "sizens";
    case 32646: return "sizeall";
    case 32648: return "no";
    case 32650: return "appstarting";
    default: return nullptr;
  }
}

}  // namespace

HCURSOR LoadCursor(HINSTANCE instance, LPCSTR name) {
  if (name == nullptr) return nullptr;
  // Cursors by name are looked up by their number only.
  if (!IS_INTRESOURCE(name)) return nullptr;
  const uintptr_t id = reinterpret_cast<uintptr_t>(name);
  CursorState& state = State();
  const auto key = std::make_pair(instance, id);
  auto it = state.cursors.find(key);
  if (it != state.cursors.end()) return it->second.get();
  auto cursor = std::make_unique<HICON__>();
  cursor->module = instance;
  cursor->id = id;
  if (instance == nullptr) {
    const char* system = SystemCursorName(id);
    if (system == nullptr) return nullptr;
    cursor->name = system;
  } else {
    if (FindResource(HMODULE(instance), name, RT_GROUP_CURSOR) == nullptr &&
        FindResource(HMODULE(instance), name, RT_CURSOR) == nullptr)
      return nullptr;
    cursor->name = "resource " + std::to_string(id);
  }
  HCURSOR handle = cursor.get();
  state.cursors.emplace(key, std::move(cursor));
  return handle;
}

HCURSOR SetCursor(HCURSOR cursor) {
  CursorState& state = State();
  const HCURSOR previous = state.current;
  state.current = cursor;
  ++state.changes;
  return previous;
}

HCURSOR GetCursor() { return State().current; }

int ShowCursor(BOOL show) { return show ? ++State().displayCount : --State().displayCount; }

std::string CursorShapeName(HCURSOR cursor) { return cursor != nullptr ? cursor->name : std::string(); }

int CursorChangeCount() { return State().changes; }
