/*
 * Keeps the table of windows and window classes, and creates, links, searches, invalidates and
 * destroys windows through it. CreateWindowEx builds an object from a class record, enters it in
 * the table and in its parent's list of children, and sends the creation messages; DestroyWindow
 * and DestroyTree take it apart again. Because a window procedure may destroy windows, a handle is
 * turned back into its object with WindowOf after messages are sent. Lists of children run from
 * front to back, and clipping, painting and searching depend on that order. Invalidation only
 * leaves marks in the windows, which NextWindowToPaint finds later.
 */
#include "platform/user/WindowManager.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <unordered_map>

#include "platform/gdi/VirtualScreen.h"
#include "platform/user/ButtonClass.h"
#include "platform/user/Clipboard.h"
#include "platform/user/ComboBox.h"
#include "platform/user/Edit.h"
#include "platform/user/ListBox.h"
#include "platform/user/Message.h"
#include "platform/user/Static.h"
#include "platform/user/SystemMetrics.h"
#include "platform/user/Timer.h"
#include "platform/user/WindowObject.h"
#include "platform/user/WindowToolTip.h"

namespace {

// Makes the lookup keys, so class and property names ignore case. Null gives an empty string. The
// cast matters because toupper is undefined for negative char values.
std::string Upper(const char* text) {
  std::string s = text != nullptr ? text : "";
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// The maps own the objects; parent, child and owner links are plain pointers and must be cleared
// before an entry is erased. The desktop is held apart, so loops over windows do not meet it.
// Handles count up in steps of 4 and are not used again.
struct WindowTable {
  std::unordered_map<HWND, std::unique_ptr<WindowObject>> windows;
  std::map<std::string, std::unique_ptr<WindowClassRecord>> classes;  // upper-cased names
  uintptr_t nextHandle = 0x10010;
  std::unique_ptr<WindowObject> desktop;
  int cascade = 0;
};

LRESULT DesktopProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProc(window, message, wParam, lParam);
}

// A system colour stands in the brush field as its index plus one. COLOR_SCROLLBAR is index 0 and
// would otherwise look like a null brush, which means no erasing.
void RegisterSystemClass(WindowTable& table, const char* name, WNDPROC proc, UINT style,
                         int background, int extraBytes = 0) {
  auto record = std::make_unique<WindowClassRecord>();
  record->name = name;
  record->info.style = style | CS_GLOBALCLASS;
  record->info.lpfnWndProc = proc;
  record->info.cbWndExtra = extraBytes;
  record->info.hbrBackground = reinterpret_cast<HBRUSH>(intptr_t(background + 1));
  record->system = true;
  table.classes[Upper(name)] = std::move(record);
}

// Built at the first call and never freed, so it still works while static objects are being
// destroyed. The set-up must use t directly: calling Table() from inside it would enter the
// unfinished initialisation again.
WindowTable& Table() {
  static WindowTable* table = [] {
    auto* t = new WindowTable;
    t->desktop = std::make_unique<WindowObject>();
    t->desktop->handle = reinterpret_cast<HWND>(uintptr_t(0x10000));
    t->desktop->proc = DesktopProc;
    t->desktop->style = WS_VISIBLE | WS_CLIPCHILDREN;
    RegisterSystemClass(*t, "MDICLIENT", MdiClientClassProc, 0, COLOR_APPWORKSPACE);
    RegisterSystemClass(*t, "SCROLLBAR", ScrollBarClassProc, CS_DBLCLKS, COLOR_SCROLLBAR);
    RegisterSystemClass(*t, kToolTipClassName, ToolTipClassProc, CS_SAVEBITS, COLOR_INFOBK);
    // The standard controls; each keeps its state behind its first extra bytes.
    const int slots = 2 * int(sizeof(LONG_PTR));
    RegisterSystemClass(*t, kButtonClassName, ButtonWindowProc, CS_DBLCLKS, COLOR_BTNFACE, slots);
    RegisterSystemClass(*t, kStaticClassName, StaticWindowProc, 0, COLOR_BTNFACE, slots);
    RegisterSystemClass(*t, kEditClassName, EditWindowProc, CS_DBLCLKS, COLOR_WINDOW, slots);
    RegisterSystemClass(*t, kListBoxClassName, ListBoxWindowProc, CS_DBLCLKS, COLOR_WINDOW, slots);
    RegisterSystemClass(*t, kComboBoxClassName, ComboBoxWindowProc, CS_DBLCLKS, COLOR_WINDOW, slots);
    RegisterSystemClass(*t, kComboListClassName, ComboListWindowProc, CS_DBLCLKS | CS_SAVEBITS, COLOR_WINDOW,
                        slots);
    return t;
  }();
  return *table;
}

// Looks classes up by text only. A small integer in place of the name, such as an atom, finds
// nothing.
WindowClassRecord* FindClass(LPCSTR name) {
  if (name == nullptr || reinterpret_cast<uintptr_t>(name) <= 0xFFFF) return nullptr;
  auto& classes = Table().classes;
  auto it = classes.find(Upper(name));
  return it == classes.end() ? nullptr : it->second.get();
}

// Takes the window out of its parent's list but leaves w->parent set. The caller must then link it
// again or erase it.
void Unlink(WindowObject* w) {
  if (w->parent == nullptr) return;
  auto& siblings = w->parent->children;
  siblings.erase(std::remove(siblings.begin(), siblings.end(), w), siblings.end());
}

bool IsTopmost(const WindowObject* w) { return (w->exStyle & WS_EX_TOPMOST) != 0; }

// An ordinary top-level window goes behind the topmost ones: with topmost A and B before C, a new
// X gives A, B, X, C. Children go to the very front.
void InsertFront(WindowObject* w) {
  auto& siblings = w->parent->children;
  auto at = siblings.begin();
  if (IsTopLevel(w) && !IsTopmost(w))
    while (at != siblings.end() && IsTopmost(*at)) ++at;
  siblings.insert(at, w);
}

// Both ends are checked: reading 4 bytes at index 4 needs at least 8 extra bytes, and negative
// indexes fail.
int ExtraIndexOk(const std::vector<BYTE>& extra, int index, int size) {
  return index >= 0 && size_t(index) + size_t(size) <= extra.size();
}

void DestroyTree(WindowObject* w);

}  // namespace

// ---- Internals shared by the window-system files ----

WindowObject* WindowOf(HWND window) {
  // The one way from a handle to an object. Null, unknown and destroyed handles give null, which
  // is what makes a second lookup after a message worthwhile.
  auto& table = Table();
  if (window == table.desktop->handle) return table.desktop.get();
  auto it = table.windows.find(window);
  return it == table.windows.end() ? nullptr : it->second.get();
}
WindowObject* Desktop() { return Table().desktop.get(); }
bool IsDesktop(const WindowObject* w) { return w == Table().desktop.get(); }
bool IsTopLevel(const WindowObject* w) { return w != nullptr && w->parent == Desktop(); }

// Every window up to the desktop must have WS_VISIBLE, so a shown child of a hidden parent does
// not count. Null answers false.
bool IsReallyVisible(const WindowObject* w) {
  for (; w != nullptr && !IsDesktop(w); w = w->parent)
    if ((w->style & WS_VISIBLE) == 0) return false;
  return w != nullptr;
}

int RectWidth(const RECT& r) { return r.right - r.left; }
int RectHeight(const RECT& r) { return r.bottom - r.top; }

// Works in turns with WindowScreenOrigin, one level at a time up to the desktop, because w->rect
// is relative to the parent's client area. A window at (100, 50) with its client area at (4, 23)
// puts a child at (10, 10) on the screen at (114, 83).
POINT ClientScreenOrigin(const WindowObject* w) {
  if (IsDesktop(w)) return {0, 0};
  POINT o = WindowScreenOrigin(w);
  return {o.x + w->client.left, o.y + w->client.top};
}
POINT WindowScreenOrigin(const WindowObject* w) {
  if (IsDesktop(w)) return {0, 0};
  POINT p = ClientScreenOrigin(w->parent);
  return {p.x + w->rect.left, p.y + w->rect.top};
}
RECT WindowScreenRect(const WindowObject* w) {
  if (IsDesktop(w)) return {0, 0, VirtualScreen::Width(), VirtualScreen::Height()};
  POINT o = WindowScreenOrigin(w);
  return {o.x, o.y, o.x + RectWidth(w->rect), o.y + RectHeight(w->rect)};
}
RECT ClientScreenRect(const WindowObject* w) {
  if (IsDesktop(w)) return WindowScreenRect(w);
  POINT o = WindowScreenOrigin(w);
  return {o.x + w->client.left, o.y + w->client.top, o.x + w->client.right,
          o.y + w->client.bottom};
}

// Starts from the full rectangle and cuts it down: to the screen, to the client area of each
// parent, by the siblings in front at each level, and last by the window's own children if it
// clips them. The result is in screen coordinates, and empty for a hidden window.
RegionData VisibleScreenRegion(const WindowObject* w, bool client) {
  if (!IsReallyVisible(w)) return {};
  RegionData region(client ? ClientScreenRect(w) : WindowScreenRect(w));
  region = RegionData::Combine(region, RegionData(WindowScreenRect(Desktop())), RGN_AND);
  for (const WindowObject* p = w->parent; p != nullptr && !IsDesktop(p); p = p->parent)
    region = RegionData::Combine(region, RegionData(ClientScreenRect(p)), RGN_AND);
  for (const WindowObject* cur = w; cur != nullptr && !IsDesktop(cur); cur = cur->parent) {
    // Top-level windows are always cut by those in front of them; a child is cut only if it has
    // WS_CLIPSIBLINGS.
    if (!IsTopLevel(cur) && (cur->style & WS_CLIPSIBLINGS) == 0) continue;
    for (const WindowObject* s : cur->parent->children) {
      // The list runs front to back, so everything from cur onward lies behind it and hides
      // nothing.
      if (s == cur) break;
      if (s->style & WS_VISIBLE)
        region = RegionData::Combine(region, RegionData(WindowScreenRect(s)), RGN_DIFF);
    }
  }
  if (client && (w->style & WS_CLIPCHILDREN))
    for (const WindowObject* c : w->children)
      if (c->style & WS_VISIBLE)
        region = RegionData::Combine(region, RegionData(WindowScreenRect(c)), RGN_DIFF);
  return region;
}

// Marks the part of a screen region that falls on a visible window and passes the rest down to its
// children. Nothing is painted here.
void InvalidateScreenRegion(WindowObject* w, const RegionData& screen, bool erase, bool frame) {
  if (IsDesktop(w)) {
    ExposeScreenRegion(screen);
    return;
  }
  if ((w->style & WS_VISIBLE) == 0) return;
  const RECT wr = WindowScreenRect(w);
  RegionData inWindow = RegionData::Combine(screen, RegionData(wr), RGN_AND);
  if (inWindow.Empty()) return;
  const RECT cr = ClientScreenRect(w);
  // The frame is marked only when the region touches the window outside its client area.
  if (frame && !RegionData::Combine(inWindow, RegionData(cr), RGN_DIFF).Empty())
    w->frameDirty = true;
  RegionData inClient = RegionData::Combine(inWindow, RegionData(cr), RGN_AND);
  if (inClient.Empty()) return;
  RegionData local = inClient;
  // The update region is kept in client coordinates and so moves with the window. The children
  // below still need the screen version, hence the separate copy.
  local.Offset(-cr.left, -cr.top);
  w->update = w->update ? RegionData::Combine(*w->update, local, RGN_OR) : local;
  // A request to erase stays in force: a later call without erase must not cancel it.
  w->erase = w->erase || erase;
  // Passing only the part inside the client area keeps children from being marked where their
  // parent cuts them off.
  for (WindowObject* c : w->children) InvalidateScreenRegion(c, inClient, erase, frame);
}

// Paints the bare desktop at once, because FindPaint never offers the desktop for painting. The
// windows touched are only invalidated, frames included.
void ExposeScreenRegion(const RegionData& screen) {
  WindowObject* desktop = Desktop();
  RegionData bare = RegionData::Combine(screen, RegionData(WindowScreenRect(desktop)), RGN_AND);
  for (WindowObject* w : desktop->children)
    if (w->style & WS_VISIBLE) bare = RegionData::Combine(bare, RegionData(WindowScreenRect(w)), RGN_DIFF);
  Bitmap& surface = VirtualScreen::Surface();
  const uint32_t pixel = surface.Quantize(PixelFromColorRef(GetSysColor(COLOR_BACKGROUND)));
  const RECT all{0, 0, surface.Width(), surface.Height()};
  bare.ForEachRect(all, [&](int32_t y1, int32_t y2, int32_t x1, int32_t x2) {
    for (int32_t y = y1; y < y2; ++y) std::fill(surface.Row(y) + x1, surface.Row(y) + x2, pixel);
  });
  for (WindowObject* w : desktop->children) InvalidateScreenRegion(w, screen, true, true);
}

static WindowObject* FindPaint(WindowObject* w) {
  if ((w->style & WS_VISIBLE) == 0) return nullptr;
  // A parent comes before its children, so what it paints cannot end up over a child already done.
  // Among siblings the front one comes first.
  if (!IsDesktop(w) && ((w->update && !w->update->Empty()) || w->frameDirty || w->internalPaint))
    return w;
  for (WindowObject* c : w->children)
    if (WindowObject* found = FindPaint(c)) return found;
  return nullptr;
}
WindowObject* NextWindowToPaint() { return FindPaint(Desktop()); }

// Asks the window procedure for the client area in the parent's coordinates and stores it relative
// to the window. For a window {100, 50, 300, 200}, the answer {104, 73, 296, 196} becomes {4, 23,
// 196, 146}.
void RecalcClient(WindowObject* w) {
  RECT r{0, 0, RectWidth(w->rect), RectHeight(w->rect)};
  NCCALCSIZE_PARAMS params{};
  params.rgrc[0] = {w->rect.left, w->rect.top, w->rect.right, w->rect.bottom};
  CallProcedure(w, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&params.rgrc[0]));
  RECT c = params.rgrc[0];
  c.left -= w->rect.left;
  c.right -= w->rect.left;
  c.top -= w->rect.top;
  c.bottom -= w->rect.top;
  // A window's own procedure may answer an inverted rectangle; the clamp keeps width and height
  // from going negative for all later users.
  if (c.right < c.left) c.right = c.left;
  if (c.bottom < c.top) c.bottom = c.top;
  w->client = c;
  (void)r;
}

LRESULT CallProcedure(WindowObject* w, UINT message, WPARAM wParam, LPARAM lParam) {
  if (w == nullptr || w->proc == nullptr) return 0;
  return w->proc(w->handle, message, wParam, lParam);
}

void MoveToFront(WindowObject* w) {
  if (w == nullptr || IsDesktop(w)) return;
  Unlink(w);
  InsertFront(w);
  if (!IsTopLevel(w)) return;
  // Owned windows stay in front of their owner, in their order.
  std::vector<WindowObject*> owned;
  for (WindowObject* s : w->parent->children)
    if (s->owner == w) owned.push_back(s);
  // Goes from the back to the front, as each one moved lands before the last: of A before B, first
  // B is moved and then A, which keeps A in front. The recursion carries along the windows that
  // they own in turn.
  for (auto it = owned.rbegin(); it != owned.rend(); ++it) MoveToFront(*it);
}

namespace {

// Sends WM_DESTROY to the parent before its children go, and WM_NCDESTROY after them. Then timers,
// input state and queued messages for the handle are dropped. Erasing the table entry frees the
// object, so it has to be last.
void DestroyTree(WindowObject* w) {
  ClipboardWindowDestroying(w->handle);
  // Set before the first message, so a DestroyWindow call from inside a handler returns at once
  // and does not start over.
  w->destroying = true;
  CallProcedure(w, WM_DESTROY, 0, 0);
  // A copy, because each destroyed child removes itself from the real list.
  std::vector<WindowObject*> children = w->children;
  for (WindowObject* c : children)
    if (WindowOf(c->handle) == c && !c->destroying) DestroyTree(c);
  CallProcedure(w, WM_NCDESTROY, 0, 0);
  KillTimer(w->handle, 0);
  ForgetTimersOf(w->handle);
  ForgetInputWindow(w->handle);
  ForgetQueuedMessagesOf(w->handle);
  // Owner and popup links are plain pointers, so every other window must let go of this one before
  // it is freed.
  for (auto& [handle, other] : Table().windows) {
    if (other->owner == w) other->owner = nullptr;
    if (other->lastActivePopup == w) other->lastActivePopup = nullptr;
  }
  Unlink(w);
  Table().windows.erase(w->handle);
}

}  // namespace

// ---- Classes ----

ATOM RegisterClass(const WNDCLASS* windowClass) {
  if (windowClass == nullptr || windowClass->lpszClassName == nullptr ||
      windowClass->lpfnWndProc == nullptr || windowClass->cbWndExtra < 0 ||
      windowClass->cbClsExtra < 0 || windowClass->cbWndExtra > 40000 ||
      windowClass->cbClsExtra > 40000)
    return 0;
  const std::string key = Upper(windowClass->lpszClassName);
  auto& classes = Table().classes;
  auto existing = classes.find(key);
  if (existing != classes.end() && !existing->second->system) return 0;
  auto record = std::make_unique<WindowClassRecord>();
  record->name = windowClass->lpszClassName;
  record->info = *windowClass;
  // The caller's strings may not live on, so these pointers are dropped. GetClassInfo hands out
  // the name from the record.
  record->info.lpszClassName = nullptr;
  record->info.lpszMenuName = nullptr;
  record->extra.assign(size_t(windowClass->cbClsExtra), 0);
  classes[key] = std::move(record);
  static ATOM next = 0xC000;
  return next++;
}

BOOL UnregisterClass(LPCSTR className, HINSTANCE) {
  WindowClassRecord* record = FindClass(className);
  if (record == nullptr || record->system) return FALSE;
  // Each window keeps a plain pointer to its class record, so the record must stay while one
  // window of the class exists.
  for (auto& [handle, w] : Table().windows)
    if (w->cls == record) return FALSE;
  Table().classes.erase(Upper(className));
  return TRUE;
}

BOOL GetClassInfo(HINSTANCE, LPCSTR className, WNDCLASS* out) {
  WindowClassRecord* record = FindClass(className);
  if (record == nullptr || out == nullptr) return FALSE;
  *out = record->info;
  // The name points into the record and is good only while the class stays registered.
  out->lpszClassName = record->name.c_str();
  return TRUE;
}

int GetClassName(HWND window, LPSTR buffer, int size) {
  WindowObject* w = WindowOf(window);
  if (w == nullptr || w->cls == nullptr || buffer == nullptr || size <= 0) return 0;
  // One byte is kept for the closing zero: with size 4, a class named "EDIT" gives "EDI" and the
  // answer 3.
  const int n = std::min<int>(int(w->cls->name.size()), size - 1);
  std::memcpy(buffer, w->cls->name.data(), size_t(n));
  buffer[n] = 0;
  return n;
}

LONG_PTR GetClassLongPtr(HWND window, int index) {
  WindowObject* w = WindowOf(window);
  if (w == nullptr || w->cls == nullptr) return 0;
  const WNDCLASS& info = w->cls->info;
  switch (index) {
    case GCL_HBRBACKGROUND: return reinterpret_cast<LONG_PTR>(info.hbrBackground);
    case GCL_HCURSOR: return reinterpret_cast<LONG_PTR>(info.hCursor);
    case GCL_HICON: return reinterpret_cast<LONG_PTR>(info.hIcon);
    case GCL_STYLE: return LONG_PTR(info.style);
    case GCL_WNDPROC: return reinterpret_cast<LONG_PTR>(info.lpfnWndProc);
    default: break;
  }
  // The named indexes are negative and handled above, so what remains is a byte offset into the
  // class extra bytes, read as a signed 32-bit value.
  if (!ExtraIndexOk(w->cls->extra, index, 4)) return 0;
  int32_t v;
  std::memcpy(&v, w->cls->extra.data() + index, 4);
  return v;
}

// ---- Creation and destruction ----

HWND CreateWindowEx(DWORD exStyle, LPCSTR className, LPCSTR title, DWORD style, int x, int y,
                    int width, int height, HWND parentHandle, HMENU menuOrId, HINSTANCE instance,
                    LPVOID parameter) {
  WindowTable& table = Table();
  WindowClassRecord* cls = FindClass(className);
  if (cls == nullptr) return nullptr;
  WindowObject* parent = Desktop();
  WindowObject* owner = nullptr;
  if (style & WS_CHILD) {
    parent = WindowOf(parentHandle);
    if (parent == nullptr) return nullptr;
  } else if (parentHandle != nullptr) {
    // An owner has to be a top-level window, so a child given here is replaced by the top-level
    // window that contains it. The desktop or an unknown handle leaves the window without owner.
    owner = WindowOf(parentHandle);
    while (owner != nullptr && !IsTopLevel(owner)) owner = owner->parent;
  }
  if (!(style & WS_CHILD)) {
    const int screenW = VirtualScreen::Width(), screenH = VirtualScreen::Height();
    if (x == CW_USEDEFAULT) {
      // Steps each such window 20 pixels right and down and starts again after eight: 0, 20, up to
      // 140, then 0. A default x overrides the y given.
      x = y = 20 * (table.cascade++ % 8);
    }
    if (width == CW_USEDEFAULT) {
      width = screenW * 3 / 4;
      height = screenH * 3 / 4;
    }
    // Overlapped windows always have a caption and a border.
    if ((style & WS_POPUP) == 0) style |= WS_CAPTION | WS_CLIPSIBLINGS;
  } else {
    if (x == CW_USEDEFAULT) x = y = 0;
    if (width == CW_USEDEFAULT) width = height = 0;
  }
  if (width < 0) width = 0;
  if (height < 0) height = 0;

  auto object = std::make_unique<WindowObject>();
  WindowObject* w = object.get();
  w->handle = reinterpret_cast<HWND>(table.nextHandle);
  table.nextHandle += 4;
  w->cls = cls;
  w->proc = cls->info.lpfnWndProc;
  // The window stays hidden until ShowWindow at the end, so it cannot be painted or count as
  // visible before its procedure has set it up.
  w->style = style & ~WS_VISIBLE;
  w->exStyle = exStyle;
  w->parent = parent;
  w->owner = owner;
  w->rect = {x, y, x + width, y + height};
  w->normal = w->rect;
  w->instance = instance;
  w->extra.assign(size_t(cls->info.cbWndExtra), 0);
  // The same argument has two meanings: the identifier of a child, or the menu of any other
  // window.
  if (style & WS_CHILD)
    w->id = reinterpret_cast<UINT_PTR>(menuOrId);
  else
    w->menu = menuOrId;
  // Entered before the first message, so that the procedure can already use the handle in its
  // WM_NCCREATE.
  table.windows.emplace(w->handle, std::move(object));
  InsertFront(w);
  const HWND handle = w->handle;

  CREATESTRUCT cs{};
  cs.lpCreateParams = parameter;
  cs.hInstance = instance;
  cs.hMenu = menuOrId;
  cs.hwndParent = parentHandle;
  cs.cx = width;
  cs.cy = height;
  cs.x = x;
  cs.y = y;
  cs.style = LONG(style);
  cs.lpszName = title;
  cs.lpszClass = className;
  cs.dwExStyle = exStyle;
  auto fail = [&]() -> HWND {
    // The procedure may have destroyed the window itself before refusing it, so only one that is
    // still in the table is taken down.
    if (WindowObject* still = WindowOf(handle)) DestroyTree(still);
    return nullptr;
  };
  if (!CallProcedure(w, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) return fail();
  if (WindowOf(handle) == nullptr) return nullptr;
  // Runs between the two creation messages so that WM_CREATE already finds a valid client area.
  RecalcClient(w);
  // The two messages refuse in different ways: WM_NCCREATE by answering 0, WM_CREATE by answering
  // -1.
  if (CallProcedure(w, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) return fail();
  if ((w = WindowOf(handle)) == nullptr) return nullptr;
  CallProcedure(w, WM_SIZE, SIZE_RESTORED,
                MAKELPARAM(RectWidth(w->client), RectHeight(w->client)));
  if ((w = WindowOf(handle)) == nullptr) return nullptr;
  // Reports the corner of the client area, not of the window, in the parent's coordinates.
  CallProcedure(w, WM_MOVE, 0, MAKELPARAM(w->rect.left + w->client.left, w->rect.top + w->client.top));
  if ((w = WindowOf(handle)) == nullptr) return nullptr;
  if ((style & WS_CHILD) && !(exStyle & WS_EX_NOPARENTNOTIFY))
    SendMessage(parent->handle, WM_PARENTNOTIFY, MAKEWPARAM(WM_CREATE, int(w->id)),
                reinterpret_cast<LPARAM>(handle));
  if ((w = WindowOf(handle)) == nullptr) return nullptr;
  if (style & WS_MAXIMIZE) {
    // The bit is taken off first so that ShowWindow starts from a window that is not yet
    // maximised.
    w->style &= ~WS_MAXIMIZE;
    ShowWindow(handle, SW_SHOWMAXIMIZED);
  } else if (style & WS_VISIBLE) {
    ShowWindow(handle, SW_SHOW);
  }
  return WindowOf(handle) != nullptr ? handle : nullptr;
}

// Destroys owned windows, then hides the window, passes on the activation, tells the parent and
// takes down the tree. Each step may run procedures that destroy the window early, and that counts
// as success.
BOOL DestroyWindow(HWND window) {
  WindowObject* w = WindowOf(window);
  if (w == nullptr || IsDesktop(w)) return FALSE;
  if (w->destroying) return TRUE;
  // Owned windows go first.
  std::vector<HWND> owned;
  // The handles are gathered first, because destroying a window erases entries from the map being
  // walked.
  for (auto& [handle, other] : Table().windows)
    if (other->owner == w) owned.push_back(handle);
  for (HWND h : owned) DestroyWindow(h);
  if ((w = WindowOf(window)) == nullptr) return TRUE;
  if (w->style & WS_VISIBLE) ShowWindow(window, SW_HIDE);
  if ((w = WindowOf(window)) == nullptr) return TRUE;
  // Must come while the object still exists, since the next active window is chosen from its owner
  // and its place among the others.
  DeactivateIfActive(w);
  // A parent that is being destroyed itself is not told.
  if ((w->style & WS_CHILD) && !(w->exStyle & WS_EX_NOPARENTNOTIFY) && !w->parent->destroying)
    SendMessage(w->parent->handle, WM_PARENTNOTIFY, MAKEWPARAM(WM_DESTROY, int(w->id)),
                reinterpret_cast<LPARAM>(window));
  if ((w = WindowOf(window)) == nullptr) return TRUE;
  DestroyTree(w);
  return TRUE;
}

BOOL IsWindow(HWND window) {
  WindowObject* w = WindowOf(window);
  return w != nullptr && !IsDesktop(w) ? TRUE : FALSE;
}

void ResetWindowSystem() {
  SetCapture(nullptr);
  ReleaseCapture();
  std::vector<HWND> top;
  for (WindowObject* w : Desktop()->children) top.push_back(w->handle);
  // Windows owned by an earlier one in the list are gone by their turn; DestroyWindow then simply
  // answers FALSE.
  for (HWND h : top) DestroyWindow(h);
  auto& classes = Table().classes;
  for (auto it = classes.begin(); it != classes.end();) {
    // System classes stay, because Table() registers them only once.
    if (it->second->system)
      ++it;
    else
      it = classes.erase(it);
  }
  Table().cascade = 0;
  ClearMessageQueue();
}

// ---- The tree ----

HWND GetDesktopWindow() { return Desktop()->handle; }

HWND GetParent(HWND window) {
  WindowObject* w = WindowOf(window);
  if (w == nullptr || IsDesktop(w)) return nullptr;
  // A child answers its parent, any other window its owner, so null is normal for a top-level
  // window without owner.
  if (w->style & WS_CHILD) return w->parent->handle;
  return w->owner != nullptr ? w->owner->handle : nullptr;
}

HWND GetAncestorTopLevel(HWND window) {
  WindowObject* w = WindowOf(window);
  if (w == nullptr || IsDesktop(w)) return nullptr;
  while (!IsTopLevel(w)) w = w->parent;
  return w->handle;
}

HWND GetWindow(HWND window, UINT relation) {
  WindowObject* w = WindowOf(window);
  if (w == nullptr) return nullptr;
  if (relation == GW_CHILD) return w->children.empty() ? nullptr : w->children.front()->handle;
  if (relation == GW_OWNER) return w->owner != nullptr ? w->owner->handle : nullptr;
  // The desktop has no siblings, so the relations below do not apply to it.
  if (w->parent == nullptr) return nullptr;
  auto& siblings = w->parent->children;
  auto it = std::find(siblings.begin(), siblings.end(), w);
  switch (relation) {
    case GW_HWNDFIRST: return siblings.front()->handle;
    case GW_HWNDLAST: return siblings.back()->handle;
    // Next means one place further back and previous one place nearer the front; the ends answer
    // null.
    case GW_HWNDNEXT: return (it + 1) != siblings.end() ? (*(it + 1))->handle : nullptr;
    case GW_HWNDPREV: return it != siblings.begin() ? (*(it - 1))->handle : nullptr;
    default: return nullptr;
  }
}

HWND GetTopWindow(HWND window) {
  WindowObject* w = window == nullptr ? Desktop() : WindowOf(window);
  if (w == nullptr || w->children.empty()) return nullptr;
  return w->children.front()->handle;
}

HWND SetParent(HWND window, HWND parentHandle) {
  WindowObject* w = WindowOf(window);
  WindowObject* parent = parentHandle == nullptr ? Desktop() : WindowOf(parentHandle);
  if (w == nullptr || parent == nullptr || IsDesktop(w)) return nullptr;
  // A window cannot be put under itself or one of its own descendants. The tree would become a
  // ring, and every walk up to the desktop would go on forever.
  for (WindowObject* p = parent; p != nullptr; p = p->parent)
    if (p == w) return nullptr;
  const bool visible = IsReallyVisible(w);
  const RECT before = WindowScreenRect(w);
  WindowObject* old = w->parent;
  Unlink(w);
  // The rectangle is left as it is, so the window keeps its coordinates but now counts them from
  // the new parent's client area. The styles are not changed either.
  w->parent = parent;
  InsertFront(w);
  // The old place is invalidated with the rectangle taken before the move, since the window's
  // position can no longer tell it.
  if (visible) InvalidateScreenRegion(old, RegionData(before), true, false);
  if (IsReallyVisible(w)) InvalidateScreenRegion(w, RegionData(WindowScreenRect(w)), true, true);
  return old->handle;
}

BOOL IsChild(HWND parent, HWND window) {
  WindowObject* w = WindowOf(window);
  WindowObject* p = WindowOf(parent);
  if (w == nullptr || p == nullptr) return FALSE;
  // The walk ends at the first window without WS_CHILD, so an owned popup is not a child of its
  // owner. A window is not its own child.
  for (WindowObject* cur = w; cur != nullptr && (cur->style & WS_CHILD); cur = cur->parent)
    if (cur->parent == p) return TRUE;
  return FALSE;
}

HWND GetLastActivePopup(HWND owner) {
  WindowObject* w = WindowOf(owner);
  if (w == nullptr) return nullptr;
  WindowObject* popup = w->lastActivePopup;
  // A popup that is hidden no longer counts, and then the owner itself is the answer.
  if (popup != nullptr && WindowOf(popup->handle) == popup && (popup->style & WS_VISIBLE))
    return popup->handle;
  return owner;
}

BOOL EnumWindows(WNDENUMPROC procedure, LPARAM parameter) {
  // Works on a copy of the handles, because the callback may create or destroy windows. Those
  // destroyed meanwhile are skipped, and a zero from the callback ends the round with FALSE.
  std::vector<HWND> top;
  for (WindowObject* w : Desktop()->children) top.push_back(w->handle);
  for (HWND h : top)
    if (IsWindow(h) && !procedure(h, parameter)) return FALSE;
  return TRUE;
}

// Lists each child directly before its own children, down through all levels.
static void CollectChildren(WindowObject* w, std::vector<HWND>& out) {
  for (WindowObject* c : w->children) {
    out.push_back(c->handle);
    CollectChildren(c, out);
  }
}

BOOL EnumChildWindows(HWND parent, WNDENUMPROC procedure, LPARAM parameter) {
  WindowObject* w = WindowOf(parent);
  if (w == nullptr) return FALSE;
  std::vector<HWND> all;
  CollectChildren(w, all);
  for (HWND h : all)
    if (IsWindow(h) && !procedure(h, parameter)) return FALSE;
  return TRUE;
}

// Null for class or title matches anything. The class ignores case, but the title must match
// exactly. Of several matches the frontmost is answered.
HWND FindWindow(LPCSTR className, LPCSTR title) {
  WindowClassRecord* cls = className != nullptr ? FindClass(className) : nullptr;
  if (className != nullptr && cls == nullptr) return nullptr;
  for (WindowObject* w : Desktop()->children) {
    if (cls != nullptr && w->cls != cls) continue;
    if (title != nullptr && w->text != title) continue;
    return w->handle;
  }
  return nullptr;
}

HWND GetDlgItem(HWND dialog, int id) {
  WindowObject* w = WindowOf(dialog);
  if (w == nullptr) return nullptr;
  // Looks at direct children only. If two share an identifier, the one nearer the front is found.
  for (WindowObject* c : w->children)
    if (int(c->id) == id) return c->handle;
  return nullptr;
}

int GetDlgCtrlID(HWND window) {
  WindowObject* w = WindowOf(window);
  return w != nullptr && (w->style & WS_CHILD) ? int(w->id) : 0;
}

// ---- Longs, extra bytes and properties ----

LONG_PTR GetWindowLongPtr(HWND window, int index) {
  WindowObject* w = WindowOf(window);
  if (w == nullptr) return 0;
  switch (index) {
    case GWL_WNDPROC: return reinterpret_cast<LONG_PTR>(w->proc);
    case GWL_HINSTANCE: return reinterpret_cast<LONG_PTR>(w->instance);
    case GWL_HWNDPARENT: return reinterpret_cast<LONG_PTR>(GetParent(window));
    case GWL_STYLE: return LONG_PTR(int32_t(w->style));
    case GWL_EXSTYLE: return LONG_PTR(int32_t(w->exStyle));
    case GWL_USERDATA: return w->userData;
    case GWL_ID: return LONG_PTR(w->id);
    default: break;
  }
  // Extra bytes are 32-bit slots; a pointer stored in one is kept whole beside
  // them and answered while the slot still holds its low half.
  if (ExtraIndexOk(w->extra, index, 4)) {
    int32_t v;
    std::memcpy(&v, w->extra.data() + index, 4);
    auto wide = w->wideSlots.find(index);
    // The pointer counts only while its low half still matches the slot. After SetWindowWord has
    // changed the slot, the stored pointer is out of date and the plain 32-bit value is answered.
    if (wide != w->wideSlots.end() && int32_t(wide->second) == v) return wide->second;
    return v;
  }
  SetLastError(1413);  // invalid index
  return 0;
}

LONG_PTR SetWindowLongPtr(HWND window, int index, LONG_PTR value) {
  WindowObject* w = WindowOf(window);
  if (w == nullptr) return 0;
  const LONG_PTR old = GetWindowLongPtr(window, index);
  switch (index) {
    case GWL_WNDPROC: w->proc = reinterpret_cast<WNDPROC>(value); return old;
    case GWL_HINSTANCE: w->instance = reinterpret_cast<HINSTANCE>(value); return old;
    // Only stores the bits. Frame and client area keep their old layout until they are worked out
    // again, for instance by SetWindowPos with SWP_FRAMECHANGED.
    case GWL_STYLE: w->style = DWORD(value); return old;
    case GWL_EXSTYLE: w->exStyle = DWORD(value); return old;
    case GWL_USERDATA: w->userData = value; return old;
    case GWL_ID: w->id = UINT_PTR(value); return old;
    case GWL_HWNDPARENT: {
      WindowObject* owner = WindowOf(reinterpret_cast<HWND>(value));
      // A child has a parent and no owner, so for it the call changes nothing.
      if (!(w->style & WS_CHILD)) w->owner = owner;
      return old;
    }
    default: break;
  }
  if (!ExtraIndexOk(w->extra, index, 4)) {
    SetLastError(1413);
    return 0;
  }
  const int32_t low = int32_t(value);
  std::memcpy(w->extra.data() + index, &low, 4);
  // A value that survives the trip through 32 bits, such as -1, needs no second copy. 0x123456789
  // leaves 0x23456789 in the slot and is kept whole in wideSlots. Erasing matters because an older
  // pointer could share the same low half.
  if (LONG_PTR(low) == value)
    w->wideSlots.erase(index);
  else
    w->wideSlots[index] = value;
  return old;
}

WORD GetWindowWord(HWND window, int index) {
  WindowObject* w = WindowOf(window);
  if (w == nullptr || !ExtraIndexOk(w->extra, index, 2)) return 0;
  WORD v;
  std::memcpy(&v, w->extra.data() + index, 2);
  return v;
}

WORD SetWindowWord(HWND window, int index, WORD value) {
  WindowObject* w = WindowOf(window);
  if (w == nullptr || !ExtraIndexOk(w->extra, index, 2)) return 0;
  const WORD old = GetWindowWord(window, index);
  std::memcpy(w->extra.data() + index, &value, 2);
  return old;
}

LRESULT CallWindowProc(WNDPROC procedure, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return procedure != nullptr ? procedure(window, message, wParam, lParam) : 0;
}

// A name up to 0xFFFF is a number and must not be read as text, so 5 becomes "#5". The text "#5"
// therefore names the same property.
static std::string PropertyKey(LPCSTR name) {
  if (reinterpret_cast<uintptr_t>(name) <= 0xFFFF)
    return std::string("#").append(std::to_string(reinterpret_cast<uintptr_t>(name)));
  return Upper(name);
}

BOOL SetProp(HWND window, LPCSTR name, HANDLE data) {
  WindowObject* w = WindowOf(window);
  if (w == nullptr || name == nullptr) return FALSE;
  // Replaces an earlier value of the same name. Nothing here frees the data, so it stays with
  // whoever set it.
  w->properties[PropertyKey(name)] = data;
  return TRUE;
}

HANDLE GetProp(HWND window, LPCSTR name) {
  WindowObject* w = WindowOf(window);
  if (w == nullptr || name == nullptr) return nullptr;
  auto it = w->properties.find(PropertyKey(name));
  return it == w->properties.end() ? nullptr : it->second;
}

HANDLE RemoveProp(HWND window, LPCSTR name) {
  WindowObject* w = WindowOf(window);
  if (w == nullptr || name == nullptr) return nullptr;
  auto it = w->properties.find(PropertyKey(name));
  if (it == w->properties.end()) return nullptr;
  HANDLE data = it->second;
  w->properties.erase(it);
  return data;
}

// ---- Text ----

BOOL SetWindowText(HWND window, LPCSTR text) {
  // Goes through the message so that a class that keeps its own text can handle it. The default
  // procedure stores it in the window object.
  return SendMessage(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) ? TRUE : FALSE;
}

int GetWindowText(HWND window, LPSTR buffer, int size) {
  if (buffer == nullptr || size <= 0) return 0;
  // Leaves a valid empty string even when no procedure fills the buffer.
  buffer[0] = 0;
  return int(SendMessage(window, WM_GETTEXT, WPARAM(size), reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLength(HWND window) { return int(SendMessage(window, WM_GETTEXTLENGTH, 0, 0)); }

// ---- Menus of top-level windows ----

namespace {
MenuBarPainter gMenuBarPainter = nullptr;
}

HMENU GetMenu(HWND window) {
  WindowObject* w = WindowOf(window);
  return w != nullptr && !(w->style & WS_CHILD) ? w->menu : nullptr;
}

BOOL SetMenu(HWND window, HMENU menu) {
  WindowObject* w = WindowOf(window);
  if (w == nullptr || (w->style & WS_CHILD)) return FALSE;
  w->menu = menu;
  // The menu bar takes height from the client area, so the frame has to be worked out again. The
  // old menu is not destroyed here.
  SetWindowPos(window, nullptr, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  return TRUE;
}

BOOL DrawMenuBar(HWND window) {
  WindowObject* w = WindowOf(window);
  if (w == nullptr || w->menu == nullptr) return FALSE;
  // Draws nothing now; the mark makes NextWindowToPaint pick the window up.
  w->frameDirty = true;
  return TRUE;
}

void SetMenuBarPainter(MenuBarPainter painter) { gMenuBarPainter = painter; }

namespace {
// While this is null, DefWindowProc ignores SC_KEYMENU, so Alt and F10 do not lead to a menu.
KeyMenuHandler gKeyMenuHandler = nullptr;
}
void SetKeyMenuHandler(KeyMenuHandler handler) { gKeyMenuHandler = handler; }
KeyMenuHandler CurrentKeyMenuHandler() { return gKeyMenuHandler; }
MenuBarPainter CurrentMenuBarPainter() { return gMenuBarPainter; }

// Only switches the style bit that marks the window as a target for dropped files.
void DragAcceptFiles(HWND window, BOOL accept) {
  WindowObject* w = WindowOf(window);
  if (w == nullptr) return;
  if (accept)
    w->exStyle |= WS_EX_ACCEPTFILES;
  else
    w->exStyle &= ~WS_EX_ACCEPTFILES;
}
