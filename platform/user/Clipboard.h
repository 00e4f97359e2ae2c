#pragma once
// The system clipboard, kept inside this process: the formats it holds with
// their data handles, its owner, registered format names and delayed
// rendering (the owner is asked with WM_RENDERFORMAT when a format set with a
// null handle is read, and with WM_RENDERALLFORMATS before it is destroyed).
// User-interface thread only.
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
// The clipboard must be open. A promised format is rendered first.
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
// Closes and empties the clipboard without messages (tests).
void ResetClipboard();
