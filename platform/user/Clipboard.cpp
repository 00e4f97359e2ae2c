/*
 * Keeps the clipboard as an ordered list of formats and handles in one shared state, and shows the
 * desktop's clipboard instead when the program holds nothing. A writer opens it, empties it to
 * become the owner, sets data and closes it; a reader opens, reads and closes. A format set with a
 * null handle is a promise: Render sends the owner a message when it is read, and the owner
 * answers by calling SetClipboardData before that message returns. Owners can change the state
 * while handling a message, so it is looked at again afterwards.
 */
#include "platform/user/Clipboard.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gdi/Gdi.h"
#include "platform/gdi/Metafile.h"
#include "platform/kernel/ErrorNumbers.h"
#include "platform/kernel/GlobalMemory.h"
#include "platform/user/Message.h"
#include "platform/user/WindowManager.h"

namespace {

struct ClipboardEntry {
  UINT format = 0;
  HANDLE data = nullptr;
  bool promised = false;  // set with a null handle, not rendered yet
};

struct ClipboardState {
  bool open = false;
  // The opener is the window that has the clipboard open now; the owner is the one that last
  // emptied it, and stays so after closing.
  HWND opener = nullptr;
  HWND owner = nullptr;
  std::vector<ClipboardEntry> entries;
  std::vector<std::string> formatNames;  // index i is id 0xC000 + i
  UINT rendering = 0;                    // the format being rendered on request
  bool renderingAll = false;
  bool renderingForDesktop = false;
  DesktopClipboard desktop;
  // What was read from another program during this opening.
  std::vector<ClipboardEntry> desktopEntries;
  std::vector<DesktopPictureCodec> codecs;
};

// Allocated once and not deleted, so the state can still be used while static objects are
// destroyed at exit.
ClipboardState& State() {
  static auto* state = new ClipboardState;
  return *state;
}

constexpr UINT kFirstRegisteredFormat = 0xC000;
constexpr size_t kMaxFormatName = 255;

// The pointer goes into the entries vector and is good only until entries are added or removed;
// look it up again after sending a message.
ClipboardEntry* Find(UINT format) {
  for (ClipboardEntry& e : State().entries)
    if (e.format == format) return &e;
  return nullptr;
}

// The clipboard frees what it holds by the kind of handle the format carries;
// private and owner-display formats are the owner's to free.
void FreeData(UINT format, HANDLE data) {
  if (data == nullptr) return;
  if (format == CF_BITMAP || format == CF_PALETTE || format == CF_DSPBITMAP) {
    DeleteObject(data);
    return;
  }
  if (format == CF_OWNERDISPLAY || (format >= CF_PRIVATEFIRST && format <= CF_GDIOBJLAST)) return;
  if (format == CF_METAFILEPICT) {
    if (auto* picture = static_cast<METAFILEPICT*>(GlobalLock(data))) {
      // The metafile is a separate object that freeing the block would leak. The size check keeps
      // a block too small for the structure from being read as one.
      if (GlobalSize(data) >= sizeof(METAFILEPICT) && picture->hMF != nullptr) DeleteMetaFile(picture->hMF);
      GlobalUnlock(data);
    }
  }
  GlobalFree(data);
}

void FreeAll() {
  std::vector<ClipboardEntry> entries;
  // The list is emptied before its handles are freed, so the state never shows a freed handle.
  entries.swap(State().entries);
  for (const ClipboardEntry& e : entries) FreeData(e.format, e.data);
}

void FreeDesktopEntries() {
  std::vector<ClipboardEntry> entries;
  entries.swap(State().desktopEntries);
  for (const ClipboardEntry& e : entries) FreeData(e.format, e.data);
}

// Another program on the desktop holds the clipboard: this program holds
// nothing of its own and owns nothing.
bool DesktopHolds() {
  const ClipboardState& s = State();
  // Both tests are needed: data left by a destroyed owner window has no owner but still belongs to
  // this program.
  return s.desktop.formats && s.owner == nullptr && s.entries.empty();
}

std::vector<UINT> DesktopFormats() {
  if (!DesktopHolds()) return {};
  return State().desktop.formats();
}

bool Contains(const std::vector<UINT>& formats, UINT format) {
  return std::find(formats.begin(), formats.end(), format) != formats.end();
}

// The formats the clipboard shows, in their order.
std::vector<UINT> ShownFormats() {
  if (DesktopHolds()) return DesktopFormats();
  std::vector<UINT> formats;
  for (const ClipboardEntry& e : State().entries) formats.push_back(e.format);
  return formats;
}

// Renders a promised entry through its owner; the entry afterwards (null
// when the owner did not give it).
ClipboardEntry* Render(UINT format) {
  ClipboardState& s = State();
  ClipboardEntry* e = Find(format);
  if (e == nullptr || !e->promised) return e;
  // A format asked for again while it is being rendered stays empty.
  if (s.rendering == format || s.owner == nullptr || !IsWindow(s.owner)) return nullptr;
  // The previous format is kept because an owner may read a second promised format while rendering
  // the first. Once the inner one is done, SetClipboardData must accept the outer format again.
  const UINT outer = s.rendering;
  s.rendering = format;
  SendMessage(s.owner, WM_RENDERFORMAT, format, 0);
  s.rendering = outer;
  e = Find(format);  // the owner may have emptied the clipboard meanwhile
  if (e == nullptr || e->promised) return nullptr;
  return e;
}

bool RequireOpen() {
  if (State().open) return true;
  SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
  return false;
}

bool HasPromises() {
  const auto& entries = State().entries;
  return std::any_of(entries.begin(), entries.end(), [](const ClipboardEntry& e) { return e.promised; });
}

}  // namespace

// The same window may open it again, but openings are not counted: one CloseClipboard ends them.
BOOL OpenClipboard(HWND owner) {
  ClipboardState& s = State();
  if (s.open && s.opener != owner) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  s.open = true;
  s.opener = owner;
  return TRUE;
}

BOOL CloseClipboard() {
  if (!RequireOpen()) return FALSE;
  // Handles read from the desktop last only until here; callers must copy what they want to keep.
  FreeDesktopEntries();
  State().open = false;
  State().opener = nullptr;
  return TRUE;
}

BOOL EmptyClipboard() {
  if (!RequireOpen()) return FALSE;
  const HWND oldOwner = State().owner;
  // The old owner is told before anything is freed, so it can still release the private handles
  // that FreeData leaves to it.
  if (oldOwner != nullptr && IsWindow(oldOwner)) SendMessage(oldOwner, WM_DESTROYCLIPBOARD, 0, 0);
  FreeAll();
  FreeDesktopEntries();
  State().owner = State().opener;
  if (State().desktop.claim) State().desktop.claim();
  return TRUE;
}

HANDLE SetClipboardData(UINT format, HANDLE data) {
  ClipboardState& s = State();
  // An owner that is rendering may set data without opening the clipboard: any format during
  // WM_RENDERALLFORMATS, only the requested one during WM_RENDERFORMAT.
  const bool rendering = s.renderingAll || (s.rendering != 0 && s.rendering == format);
  if (!rendering && !(s.open && s.opener == s.owner)) {
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return nullptr;
  }
  // A promise needs an owner window to ask later, so null data without an owner is refused.
  if (format == 0 || (data == nullptr && s.owner == nullptr)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (ClipboardEntry* e = Find(format)) {
    // Setting the same handle again must not free it. A replaced format keeps its place in the
    // list, and so its place in the enumeration.
    if (e->data != data) FreeData(format, e->data);
    e->data = data;
    e->promised = data == nullptr;
  } else {
    s.entries.push_back({format, data, data == nullptr});
  }
  SetLastError(ERROR_SUCCESS);
  return data;
}

HANDLE GetClipboardData(UINT format) {
  if (!RequireOpen()) return nullptr;
  ClipboardState& s = State();
  if (DesktopHolds()) {
    // A format already read in this opening answers the same handle, without asking the desktop
    // twice. A failed read is not stored, so the next call tries again.
    for (const ClipboardEntry& e : s.desktopEntries)
      if (e.format == format) return e.data;
    if (!Contains(DesktopFormats(), format) || !s.desktop.read) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    SetLastError(ERROR_SUCCESS);
    HANDLE data = s.desktop.read(format);
    if (data != nullptr) s.desktopEntries.push_back({format, data, false});
    return data;
  }
  // A format that is not there sets an error; a promise its owner does not fulfil answers null
  // further down without setting one here.
  if (Find(format) == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  ClipboardEntry* e = Render(format);
  return e != nullptr ? e->data : nullptr;
}

// Needs no opening and renders nothing; a promised format counts as available.
BOOL IsClipboardFormatAvailable(UINT format) {
  if (Find(format) != nullptr) return TRUE;
  return Contains(DesktopFormats(), format) ? TRUE : FALSE;
}

UINT EnumClipboardFormats(UINT format) {
  if (!RequireOpen()) return 0;
  // Cleared so that a caller can tell the end of the list from a clipboard that is not open, as
  // both answer 0.
  SetLastError(ERROR_SUCCESS);
  const std::vector<UINT> formats = ShownFormats();
  if (format == 0) return formats.empty() ? 0 : formats.front();
  // With formats 1 and 8 held, 0 answers 1, 1 answers 8 and 8 answers 0. A format that is not in
  // the list also answers 0.
  for (size_t i = 0; i + 1 < formats.size(); ++i)
    if (formats[i] == format) return formats[i + 1];
  return 0;
}

int CountClipboardFormats() { return int(ShownFormats().size()); }

// The id is the name's index added to 0xC000, so the third name gets 0xC002. Names are not
// removed, even by ResetClipboard, which keeps ids stable. The ids end at 0xFFFF, leaving room for
// 16384 names.
UINT RegisterClipboardFormat(LPCSTR name) {
  if (name == nullptr || name[0] == 0 || std::strlen(name) > kMaxFormatName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  auto& names = State().formatNames;
  for (size_t i = 0; i < names.size(); ++i)
    if (strcasecmp(names[i].c_str(), name) == 0) return UINT(kFirstRegisteredFormat + i);
  if (names.size() >= 0x10000 - kFirstRegisteredFormat) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  names.emplace_back(name);
  return UINT(kFirstRegisteredFormat + names.size() - 1);
}

int GetClipboardFormatName(UINT format, LPSTR buffer, int size) {
  const auto& names = State().formatNames;
  if (buffer == nullptr || size <= 0) return 0;
  // Emptied before the format is checked, so a failed call still leaves a valid string.
  buffer[0] = 0;
  if (format < kFirstRegisteredFormat || format - kFirstRegisteredFormat >= names.size()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const std::string& name = names[format - kFirstRegisteredFormat];
  // One byte is kept for the terminator: "Rich Text" with size 4 gives "Ric" and answers 3.
  const size_t n = std::min(name.size(), size_t(size - 1));
  std::memcpy(buffer, name.data(), n);
  buffer[n] = 0;
  return int(n);
}

HWND GetClipboardOwner() { return State().owner; }

void ClipboardWindowDestroying(HWND window) {
  ClipboardState& s = State();
  if (window == nullptr || s.owner != window) return;
  // The flag lets the owner set its formats without opening the clipboard, and keeps a nested call
  // from sending the message again.
  if (HasPromises() && !s.renderingAll) {
    s.renderingAll = true;
    SendMessage(window, WM_RENDERALLFORMATS, 0, 0);
    s.renderingAll = false;
  }
  // The owner may have changed while the message was handled; the new owner's entries must then be
  // left alone.
  if (s.owner != window) return;
  auto& entries = s.entries;
  entries.erase(std::remove_if(entries.begin(), entries.end(), [](const ClipboardEntry& e) { return e.promised; }),
                entries.end());
  // Rendered entries stay without an owner, so their data outlives the window.
  s.owner = nullptr;
  if (s.opener == window) {
    s.open = false;
    s.opener = nullptr;
  }
}

void ResetClipboard() {
  FreeAll();
  FreeDesktopEntries();
  ClipboardState& s = State();
  s.open = false;
  s.opener = nullptr;
  s.owner = nullptr;
  s.rendering = 0;
  s.renderingAll = false;
}

void SetDesktopClipboard(const DesktopClipboard& desktop) {
  // Blocks read through the old bridge are freed before the new one takes its place.
  FreeDesktopEntries();
  State().desktop = desktop;
}

void ClipboardTakenByDesktop() {
  ClipboardState& s = State();
  const HWND oldOwner = s.owner;
  // Cleared before the message, so the window no longer counts as owner while it handles it, and
  // again at the end, because the handler may have emptied the clipboard and become owner once
  // more.
  s.owner = nullptr;
  if (oldOwner != nullptr && IsWindow(oldOwner)) SendMessage(oldOwner, WM_DESTROYCLIPBOARD, 0, 0);
  FreeAll();
  FreeDesktopEntries();
  s.owner = nullptr;
}

std::vector<UINT> ClipboardFormatsForDesktop() {
  std::vector<UINT> formats;
  for (const ClipboardEntry& e : State().entries) formats.push_back(e.format);
  return formats;
}

// Works without the clipboard being open. The bytes are cleared first, so they are empty whenever
// the answer is false.
bool ReadClipboardForDesktop(UINT format, std::vector<uint8_t>& bytes) {
  bytes.clear();
  // Bitmaps, palettes and the owner's private formats are not memory blocks.
  if (format == CF_BITMAP || format == CF_PALETTE || format == CF_DSPBITMAP || format == CF_OWNERDISPLAY ||
      (format >= CF_PRIVATEFIRST && format <= CF_GDIOBJLAST))
    return false;
  ClipboardState& s = State();
  const bool outer = s.renderingForDesktop;
  // Set only around the render, so the owner can ask ClipboardRenderingForDesktop while it makes
  // the data. The earlier value is restored in case calls nest.
  s.renderingForDesktop = true;
  const ClipboardEntry* e = Render(format);
  s.renderingForDesktop = outer;
  if (e == nullptr || e->data == nullptr) return false;
  const size_t size = GlobalSize(e->data);
  const auto* data = static_cast<const uint8_t*>(GlobalLock(e->data));
  if (data == nullptr) return false;
  bytes.assign(data, data + size);
  GlobalUnlock(e->data);
  return true;
}

// A claim function is what marks a bridge as present.
bool DesktopClipboardBridged() { return static_cast<bool>(State().desktop.claim); }

bool ClipboardRenderingForDesktop() { return State().renderingForDesktop; }

// Does nothing when no bridge is set.
void HandClipboardToDesktop() {
  if (State().desktop.handOver) State().desktop.handOver();
}

// Replaces the whole list; earlier codecs are not kept.
void SetDesktopPictureCodecs(std::vector<DesktopPictureCodec> codecs) { State().codecs = std::move(codecs); }
const std::vector<DesktopPictureCodec>& DesktopPictureCodecs() { return State().codecs; }
