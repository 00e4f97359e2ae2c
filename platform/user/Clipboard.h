#pragma once
// The system clipboard, kept inside this process: the formats it holds with
// their data handles, its owner, registered format names and delayed
// rendering (the owner is asked with WM_RENDERFORMAT when a format set with a
// null handle is read, and with WM_RENDERALLFORMATS before it is destroyed).
// When the program shows on a desktop, the desktop's clipboard is bridged
// to it (see DesktopClipboard below). User-interface thread only.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/user/WindowTypes.h"

constexpr UINT CF_TEXT = 1;
constexpr UINT CF_BITMAP = 2;
constexpr UINT CF_METAFILEPICT = 3;  // a global block holding a METAFILEPICT
constexpr UINT CF_DIB = 8;
constexpr UINT CF_PALETTE = 9;
constexpr UINT CF_OWNERDISPLAY = 0x0080;
constexpr UINT CF_DSPBITMAP = 0x0082;
constexpr UINT CF_PRIVATEFIRST = 0x0200;
constexpr UINT CF_PRIVATELAST = 0x02FF;
constexpr UINT CF_GDIOBJFIRST = 0x0300;
constexpr UINT CF_GDIOBJLAST = 0x03FF;

constexpr DWORD ERROR_CLIPBOARD_NOT_OPEN = 1418;

// Fails while another window has the clipboard open.
BOOL OpenClipboard(HWND owner);
BOOL CloseClipboard();
// The clipboard must be open. The old owner gets WM_DESTROYCLIPBOARD, every
// data handle is freed and the window that opened the clipboard becomes the
// owner.
BOOL EmptyClipboard();
// The clipboard must be open by its owner, or the owner is rendering a
// delayed format. The clipboard takes the handle (freed when the clipboard is
// emptied or the format replaced). A null handle promises the data later
// (the owner must be a window); the answer is then null.
HANDLE SetClipboardData(UINT format, HANDLE data);
// The clipboard must be open. A promised format is rendered first. While
// another program on the desktop holds the clipboard its data is read from
// there; the handle stays valid until the clipboard is closed.
HANDLE GetClipboardData(UINT format);
BOOL IsClipboardFormatAvailable(UINT format);
// The format after the given one (0: the first), in the order they were set;
// 0 at the end. The clipboard must be open.
UINT EnumClipboardFormats(UINT format);
int CountClipboardFormats();
// Ids from 0xC000; a name registered again, in any case, answers the same id.
UINT RegisterClipboardFormat(LPCSTR name);
// The name of a registered format, cut to size - 1 bytes; answers its
// length, 0 for a format that was not registered.
int GetClipboardFormatName(UINT format, LPSTR buffer, int size);
HWND GetClipboardOwner();

// The window system calls this before a window is destroyed: an owner with
// promised formats renders them, then it stops owning the clipboard and
// formats still promised are dropped.
void ClipboardWindowDestroying(HWND window);
// Closes and empties the clipboard without messages (tests); the desktop's
// bridge stays.
void ResetClipboard();

// The desktop's clipboard beside this one, registered by the display that
// shows the program. Without one the clipboard is this process's alone.
struct DesktopClipboard {
  // A window of this program emptied the clipboard: the desktop is told that
  // this program holds it now.
  std::function<void()> claim;
  // The formats another program offers now; none while this program holds
  // the desktop's clipboard.
  std::function<std::vector<UINT>()> formats;
  // Another program's data in one of those formats, as a new global block
  // (null when it cannot be had).
  std::function<HANDLE(UINT format)> read;
  // The program is about to end: what it holds is handed to whatever keeps
  // the desktop's clipboard after it (it may ask for every format now).
  std::function<void()> handOver;
};
void SetDesktopClipboard(const DesktopClipboard& desktop);
// A desktop's clipboard is bridged: its transfers take pictures of any size.
bool DesktopClipboardBridged();

// The bridge's calls into the clipboard:
// another program took the desktop's clipboard: the owner is told
// (WM_DESTROYCLIPBOARD), what was held is freed, and from now on the
// clipboard shows what the desktop offers;
void ClipboardTakenByDesktop();
// the formats this program holds, in their order (promised ones too);
std::vector<UINT> ClipboardFormatsForDesktop();
// a copy of the bytes of a global-memory format this program holds, a
// promised one rendered first; false when there is none.
bool ReadClipboardForDesktop(UINT format, std::vector<uint8_t>& bytes);
// Asks the bridge to hand the clipboard over (the program is ending).
void HandClipboardToDesktop();
// True while a promised format is rendered for another program on the
// desktop: that transfer has no size limit but the memory's.
bool ClipboardRenderingForDesktop();

// Pictures on the desktop's clipboard in kinds beside the packed DIB, turned
// into a packed DIB and back by the program's own readers and writers
// (registered at start-up). Either function may be empty.
struct DesktopPictureCodec {
  std::string mimeType;
  std::function<bool(const std::vector<uint8_t>& dib, std::vector<uint8_t>& out)> fromDib;
  std::function<bool(const std::vector<uint8_t>& in, std::vector<uint8_t>& dib)> toDib;
};
void SetDesktopPictureCodecs(std::vector<DesktopPictureCodec> codecs);
const std::vector<DesktopPictureCodec>& DesktopPictureCodecs();
