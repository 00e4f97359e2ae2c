#pragma once
// The clipboard through data objects. OleSetClipboard puts a data object's
// formats on the clipboard as promises (delayed rendering): a program that
// reads one has the object render it then, through a hidden window of the
// object model that owns the clipboard. OleFlushClipboard renders every
// promise at once and lets the object go, so that the data outlives it (the
// clipboard is then handed to the desktop, when there is one).
// OleGetClipboard answers the data object on the clipboard: the program's
// own when it is current, else one that reads the clipboard (what another
// program put there), copying each format it is asked for.
#include "platform/ole/DataObject.h"

constexpr HRESULT CLIPBRD_E_CANT_OPEN = int32_t(0x800401D0);
constexpr HRESULT CLIPBRD_E_CANT_EMPTY = int32_t(0x800401D1);
constexpr HRESULT CLIPBRD_E_CANT_SET = int32_t(0x800401D2);
constexpr HRESULT CLIPBRD_E_CANT_CLOSE = int32_t(0x800401D4);

// Null empties the clipboard (when the current object is the object
// model's). The object gets a reference while it is current. Formats whose
// medium is a global block, a GDI object or a metafile picture are
// promised; the others are reached through OleGetClipboard only.
HRESULT OleSetClipboard(IDataObject* data);
// With one reference for the caller.
HRESULT OleGetClipboard(IDataObject** data);
// S_OK when the object is the current one, else S_FALSE.
HRESULT OleIsCurrentClipboard(IDataObject* data);
// Renders every promised format of the current object, lets the object go
// and hands the clipboard to the desktop. S_OK also when nothing is current.
HRESULT OleFlushClipboard();
// The medium a clipboard format travels in.
DWORD ClipboardFormatMedium(UINT format);
