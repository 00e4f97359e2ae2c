#pragma once
// The clipboard's exchange with other programs, on the application frame's side: the
// program's clip offered through a transfer data object that renders on
// request, pictures other programs put on the clipboard read into a memory
// handle, and the clip handed over at quit.
#include <cstdint>
#include <functional>

#include "platform/ole/DataObject.h"
#include "platform/user/WindowTypes.h"
#include "toolbox/ErrorCodes.h"
#include "toolbox/Memory.h"

class TBaseObject;

// What the clipboard exchange asks of the engine's clipboard, registered by
// it at start-up. Empty entries: no pixel data, and every clip fits.
struct ClipboardExportServices {
  // The view holds the private paste scrap ('8Bpa').
  std::function<bool(TBaseObject* view)> holdsPixelData;
  // The clip may be rendered for other programs (its size limit).
  std::function<bool(TBaseObject* view)> fitsLimit;
};
ClipboardExportServices& GetClipboardExportServices();

// The clipboard format to import: the vector clip, else CF_DIB, else
// CF_BITMAP, else CF_METAFILEPICT; 0 when none is there.
UINT PreferredImportFormat();
// Another program's picture on the clipboard did not arrive whole (it did
// not answer in time, or stopped handing it over).
constexpr ErrorCode kClipboardTransferError = ErrorCode(uint16_t(39596));  // -25940

// A preferred format is there and its data can be read. A picture that
// broke off on the way is told with an alert.
bool ClipboardHasImportableData();
// False when the clipboard cannot be had or holds the program's own data
// object; true otherwise.
bool OleClipboardIsForeign();
// The clipboard's picture of the kind (2 CF_BITMAP, 8 CF_DIB, 'QZCB' the
// vector clip; others answer 0): without a handle its size in bytes, with
// one the bytes copied into the handle (grown when smaller). A CF_DIB asked
// for and missing is made from the bitmap or the metafile picture. 0 when
// there is none; a conversion without memory raises -108, a picture that
// broke off on the way kClipboardTransferError (both with message 1001/75).
int32_t ImportClipboardPicture(MemoryHandle handle, int32_t kind);
// Win32s only: the clipboard claimed for the paste scrap, and emptied at quit.
bool ClaimClipboardForPrivateData(TBaseObject* clipboardView);
bool ReleaseWin32sClipboard();
// At quit: the program's clip on the clipboard is kept (the person is asked,
// alert 996) or the clipboard is emptied. Failures are swallowed.
void HandOverClipboardAtExit();
// The rendering callback of the transfer objects: the clipboard behaviour
// writes its view in the format (CF_BITMAP, CF_DIB, CF_PALETTE or the
// vector clip) into the data object, and into the stream when one is given.
void RenderClipboardFormat(UINT format, IDataObject* data, IStream* stream);
bool ClipboardRenderingUnderWay();
// A new transfer object for the view put on the clipboard: the picture
// formats, the vector clip for the paste scrap, or a placeholder alone when
// the clip is too large.
void OfferClipToClipboard(TBaseObject* view);

// Registers the frame's drop target, the delayed rendering, the exit
// hand-over and the clipboard behaviour's calls.
void InstallClipboardTransfer();
