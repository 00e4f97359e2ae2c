/*
 * Moves pictures between the program's clipboard view and the Windows and OLE clipboards. Coming
 * in, ImportClipboardPicture turns clipboard data into bytes in a memory handle, and
 * ClipboardHasImportableData calls it without a handle to learn the size. Going out,
 * OfferClipToClipboard registers a transfer object that has RenderClipboardFormat as its renderer;
 * this sets the handler's current rendering, from which putOnDataObject takes its target. On
 * Win32s, clips with pixel data use the plain clipboard instead. InstallClipboardTransfer connects
 * these routines to the hook tables.
 */
#include "appframe/ClipboardTransfer.h"

#include <cstring>
#include <new>

#include "framework/application/Application.h"
#include "framework/commands/ApplicationServices.h"
#include "framework/commands/ClipboardHandler.h"
#include "framework/prefs/GeneralPreferences.h"
#include "platform/gdi/BitmapBits.h"
#include "platform/gdi/Gdi.h"
#include "platform/kernel/ErrorNumbers.h"
#include "platform/kernel/GlobalMemory.h"
#include "platform/ole/OleClipboard.h"
#include "platform/user/Clipboard.h"
#include "appframe/Alerts.h"
#include "appframe/FrameDropTarget.h"
#include "appframe/MetafilePictures.h"
#include "appframe/AppFrameGlobals.h"
#include "appframe/AppFrameServices.h"
#include "appframe/TransferDataObject.h"
#include "appframe/WindowAndDialogServices.h"
#include "toolbox/Failure.h"
#include "toolbox/FileErrors.h"
#include "toolbox/FourCharCode.h"

namespace {

constexpr int16_t kKeepClipboardAlert = 996;
constexpr int32_t kVectorClipKind = int32_t(FourCC("QZCB"));
constexpr uint32_t kConversionMessage = (1001u << 16) | 75u;

// True while RenderClipboardFormat runs; a nested call puts back the value it found.
bool gRendering = false;

bool ExportOn() { return CurrentPreferences().exportClipboard != 0; }

// Without the hook a view counts as having no pixel data, whereas FitsLimit below takes a missing
// hook as no limit.
bool HoldsPixelData(TBaseObject* view) {
  const ClipboardExportServices& services = GetClipboardExportServices();
  return view != nullptr && services.holdsPixelData && services.holdsPixelData(view);
}

bool FitsLimit(TBaseObject* view) {
  const ClipboardExportServices& services = GetClipboardExportServices();
  return !services.fitsLimit || services.fitsLimit(view);
}

// A new transfer object's IDataObject (one reference), none when it cannot
// be made.
IDataObject* NewTransferObject(DWORD flags) {
  auto* object = new (std::nothrow) CDataObject(nullptr, RenderClipboardFormat, flags, GetFrameWindow());
  if (object == nullptr) return nullptr;
  // Holds the object during FInit and QueryInterface. The Release below drops this hold again,
  // which leaves the caller with the reference from QueryInterface.
  object->AddRef();
  IDataObject* data = nullptr;
  if (object->FInit()) object->QueryInterface(IID_IDataObject, reinterpret_cast<void**>(&data));
  object->Release();
  return data;
}

// The bytes of a global block as a packed DIB converted from a bitmap with
// the palette (the default palette without one); null when it cannot be.
HGLOBAL BitmapToDib(HBITMAP bitmap, HPALETTE palette) {
  BITMAP info{};
  if (GetObject(bitmap, sizeof info, &info) == 0) return nullptr;
  HDC screen = GetDC(nullptr);
  HPALETTE old = SelectPalette(screen, palette != nullptr ? palette : static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE)), FALSE);
  RealizePalette(screen);
  // Up to 8 bits a pixel become 8 with a full table of 256 colours; deeper bitmaps become 24
  // without a table.
  const int bits = info.bmBitsPixel * info.bmPlanes <= 8 ? 8 : 24;
  const size_t colours = bits == 8 ? 256 : 0;
  // Rows are padded to 4 bytes: 10 pixels at 24 bits are 240 bits, (240 + 31) / 32 is 8, and 8 * 4
  // gives 32 bytes.
  const size_t rowBytes = (size_t(info.bmWidth) * size_t(bits) + 31) / 32 * 4;
  const size_t size = sizeof(BITMAPINFOHEADER) + colours * sizeof(RGBQUAD) + rowBytes * size_t(info.bmHeight);
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, size);
  auto* bytes = block != nullptr ? static_cast<uint8_t*>(GlobalLock(block)) : nullptr;
  bool done = false;
  if (bytes != nullptr) {
    auto* header = reinterpret_cast<BITMAPINFO*>(bytes);
    std::memset(header, 0, sizeof(BITMAPINFOHEADER));
    header->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    header->bmiHeader.biWidth = info.bmWidth;
    header->bmiHeader.biHeight = info.bmHeight;
    header->bmiHeader.biPlanes = 1;
    header->bmiHeader.biBitCount = WORD(bits);
    header->bmiHeader.biClrUsed = DWORD(colours);
    done = GetDIBits(screen, bitmap, 0, UINT(info.bmHeight), bytes + sizeof(BITMAPINFOHEADER) + colours * sizeof(RGBQUAD),
                     header, DIB_RGB_COLORS) != 0;
    GlobalUnlock(block);
  }
  // The old palette goes back before the screen's device context is released.
  SelectPalette(screen, old, FALSE);
  ReleaseDC(nullptr, screen);
  // The caller, who has to free the block, gets either a filled DIB or null, not a block without
  // its bits.
  if (!done && block != nullptr) {
    GlobalFree(block);
    block = nullptr;
  }
  return block;
}

}  // namespace

ClipboardExportServices& GetClipboardExportServices() {
  static ClipboardExportServices services;
  return services;
}

UINT PreferredImportFormat() {
  const UINT vector = VectorClipTransferFormat();
  // The order is the preference: the vector format first, a metafile last.
  for (UINT format : {vector, UINT(CF_DIB), UINT(CF_BITMAP), UINT(CF_METAFILEPICT)})
    if (IsClipboardFormatAvailable(format)) return format;
  return 0;
}

bool ClipboardHasImportableData() {
  const UINT format = PreferredImportFormat();
  if (format == 0) return false;
  // CF_DIB also stands for a bitmap or a metafile, since ImportClipboardPicture falls back to
  // these by itself.
  const int32_t kind = format == VectorClipTransferFormat() ? kVectorClipKind : int32_t(CF_DIB);
  int32_t size = 0;
  FailureFrame frame;
  // The import can raise. A failure ends here and leaves size at 0, so the answer is false; only a
  // transfer error is shown to the user.
  if (!frame.Try([&] { size = ImportClipboardPicture(nullptr, kind); })) {
    const ErrorCode error = frame.Error();
    const MessageNumber message = frame.Message();
    frame.Catch();
    if (error == kClipboardTransferError && gApplication != nullptr) {
      SetFailureContextText("");
      gApplication->ShowError(error, message);
    }
  }
  frame.Pop();
  return size > 0;
}

bool OleClipboardIsForeign() {
  IDataObject* data = nullptr;
  if (FAILED(OleGetClipboard(&data)) || data == nullptr) return false;
  // The object was fetched only to learn that there is one, so its reference goes back at once;
  // the comparison below uses the program's own object.
  data->Release();
  auto* own = static_cast<IDataObject*>(GetOleClipboardObject());
  return OleIsCurrentClipboard(own) != S_OK;
}

// Copies the clipboard's data into the handle and answers its size in bytes; with a null handle it
// answers the size alone. Kinds 2 and 8 are the values of CF_BITMAP and CF_DIB, and an unknown
// kind answers 0. An opened clipboard is closed before each return. A failed conversion or a
// handle that cannot grow raises kMemFullErr.
int32_t ImportClipboardPicture(MemoryHandle handle, int32_t kind) {
  UINT format = 0;
  if (kind == 2)
    format = CF_BITMAP;
  else if (kind == 8)
    format = CF_DIB;
  else if (kind == kVectorClipKind)
    format = VectorClipTransferFormat();
  else
    return 0;
  if (format == CF_DIB && !IsClipboardFormatAvailable(CF_DIB)) {
    if (IsClipboardFormatAvailable(CF_BITMAP))
      format = CF_BITMAP;
    else if (IsClipboardFormatAvailable(CF_METAFILEPICT))
      format = CF_METAFILEPICT;
  }
  if (!OpenClipboard(GetFrameWindow())) return 0;
  HANDLE data = GetClipboardData(format);
  if (data == nullptr) {
    // Read before CloseClipboard, which may change the last error. Only a timeout is raised; other
    // reasons answer 0.
    const DWORD why = GetLastError();
    CloseClipboard();
    if (why == ERROR_TIMEOUT) RaiseFailure(kClipboardTransferError, kConversionMessage);
    return 0;
  }
  // The size: a metafile's DIB at 92 pixels an inch, a bitmap's DIB, else
  // the block's.
  int32_t size = 0;
  if (format == CF_METAFILEPICT) {
    RECT r{};
    size = int32_t(MetafilePictDibSize(data, r));
  } else if (format == CF_BITMAP) {
    BITMAP info{};
    if (GetObject(data, sizeof info, &info) != 0) {
      const int bits = info.bmBitsPixel * info.bmPlanes <= 8 ? 8 : 24;
      // Must agree with the size BitmapToDib allocates. For 10 by 5 pixels at 24 bits that is 40 +
      // 32 * 5 = 200 bytes.
      size = int32_t(sizeof(BITMAPINFOHEADER) + (bits == 8 ? 256 * sizeof(RGBQUAD) : 0) +
                     (int64_t(info.bmWidth) * bits + 31) / 32 * 4 * info.bmHeight);
    }
  } else {
    size = int32_t(std::min<SIZE_T>(GlobalSize(data), SIZE_T(INT32_MAX)));
  }
  if (handle == nullptr) {
    CloseClipboard();
    return size;
  }
  // The steps below can raise while the clipboard is open. The frame catches that, so that the
  // clipboard can be closed before the failure goes on to the caller.
  FailureFrame frame;
  if (!frame.Try([&] {
        // A metafile is played, a bitmap made a DIB with the clipboard's
        // palette.
        HGLOBAL converted = nullptr;
        if (format == CF_METAFILEPICT) {
          converted = MetafilePictToDib(data);
        } else if (format == CF_BITMAP) {
          auto* palette = static_cast<HPALETTE>(GetClipboardData(CF_PALETTE));
          converted = BitmapToDib(static_cast<HBITMAP>(data), palette);
        }
        if ((format == CF_METAFILEPICT || format == CF_BITMAP) && converted == nullptr)
          RaiseFailure(kMemFullErr, kConversionMessage);
        // The clipboard owns data, so only a converted block is freed here.
        HGLOBAL block = converted != nullptr ? converted : data;
        size = int32_t(std::min<SIZE_T>(GlobalSize(block), SIZE_T(INT32_MAX)));
        // The handle grows when needed but does not shrink, so callers must go by the answered
        // size, not by the handle's.
        if (GetHandleLogicalSize(handle) < size) {
          SetMemoryHandleSize(handle, size);
          if (GetMemoryError() != 0) {
            // The raise skips the GlobalFree at the end of this block, so the converted data must
            // go first.
            if (converted != nullptr) GlobalFree(converted);
            RaiseFailure(kMemFullErr, kConversionMessage);
          }
        }
        const void* bytes = GlobalLock(block);
        if (bytes != nullptr) {
          std::memcpy(HandleData(handle), bytes, size_t(size));
          GlobalUnlock(block);
        }
        if (converted != nullptr) GlobalFree(converted);
      })) {
    // Error and message are read before the frame is caught and popped, because the raise below
    // needs them afterwards.
    const ErrorCode error = frame.Error();
    const MessageNumber message = frame.Message();
    frame.Catch();
    frame.Pop();
    CloseClipboard();
    RaiseFailure(error, message);
  }
  frame.Pop();
  CloseClipboard();
  return size;
}

bool ClaimClipboardForPrivateData(TBaseObject* clipboardView) {
  if (!IsWin32s() || !ExportOn() || !HoldsPixelData(clipboardView)) return false;
  if (!OpenClipboard(GetFrameWindow())) return false;
  // Emptying makes the frame window the owner. The null handle below then stands for delayed
  // rendering: Windows asks the owner with WM_RENDERFORMAT once somebody wants the data.
  EmptyClipboard();
  SetClipboardData(VectorClipTransferFormat(), nullptr);
  CloseClipboard();
  return true;
}

bool ReleaseWin32sClipboard() {
  if (!IsWin32s() || !ExportOn()) return false;
  if (!HoldsPixelData(GetClipboardHandler().GetClipboardView())) return false;
  // Another program may have taken the clipboard since; its data is left alone.
  if (GetClipboardOwner() != GetFrameWindow() || !OpenClipboard(GetFrameWindow())) return false;
  EmptyClipboard();
  CloseClipboard();
  return true;
}

// Data that is offered but not yet rendered would be lost when the program ends. If the program's
// object is still the current one, the user is asked whether to keep the clip; answer 1 puts up a
// new object for it, any other answer empties the clipboard. An embedded program leaves the OLE
// clipboard as it is.
void HandOverClipboardAtExit() {
  if (ReleaseWin32sClipboard()) return;
  IDataObject* current = nullptr;
  if (FAILED(OleGetClipboard(&current)) || current == nullptr) return;
  auto* own = static_cast<IDataObject*>(GetOleClipboardObject());
  if (OleIsCurrentClipboard(own) == S_OK && !IsEmbedded()) {
    FailureFrame frame;
    if (!frame.Try([&] {
          TBaseObject* view = GetClipboardHandler().GetClipboardView();
          // A clip the program made for its own steps is not the person's
          // to keep.
          if (!ExportOn() || GetClipboardHandler().ClipIsForOwnSteps()) {
            OleSetClipboard(nullptr);
          } else if (view != nullptr && FitsLimit(view)) {
            if (ShowAlert(kKeepClipboardAlert) == 1) {
              OleSetClipboard(nullptr);
              const DWORD flags = kTransferHandOver | (HoldsPixelData(view) ? kTransferVectorClip : 0);
              if (IDataObject* data = NewTransferObject(flags)) {
                OleSetClipboard(data);
                // OleSetClipboard holds its own reference, so this one can go.
                data->Release();
              }
              // Makes OLE render the data now, so that it stays available after the program has
              // ended.
              OleFlushClipboard();
            } else {
              OleSetClipboard(nullptr);
            }
          }
        }))
      frame.Catch();
    frame.Pop();
    // Reached after a failure too, as the frame above has caught it.
    ForgetOleClipboardObject();
  }
  current->Release();
}

// Has the handler export one format. The request travels in the handler's rendering record rather
// than as arguments, because putOnDataObject looks there for the data object. Nothing is done for
// other formats, without a clipboard view or with exporting switched off.
void RenderClipboardFormat(UINT format, IDataObject* data, IStream* stream) {
  TClipboardHandler& handler = GetClipboardHandler();
  if (!ExportOn() || handler.GetClipboardView() == nullptr) return;
  int32_t kind = 0;
  if (format == CF_BITMAP || format == CF_DIB || format == CF_PALETTE)
    kind = int32_t(format);
  else if (format == VectorClipTransferFormat())
    kind = kVectorClipKind;
  else
    return;
  TClipboardHandler::Rendering& rendering = handler.CurrentRendering();
  // A copy, while rendering is a reference to the handler's own record; one rendering may begin
  // inside another, so the earlier request is put back afterwards.
  const TClipboardHandler::Rendering saved = rendering;
  const bool wasRendering = gRendering;
  rendering = {kind, data, stream, false};
  gRendering = true;
  FailureFrame outer;
  // A failed export goes no further than here, so the lines that restore the earlier state run in
  // either case.
  if (!outer.Try([&] {
        FailureFrame inner;
        if (!inner.Try([&] { handler.Export(true); })) inner.Catch();
        inner.Pop();
      }))
    outer.Catch();
  outer.Pop();
  rendering = saved;
  // Set after the restore, which would otherwise overwrite it.
  rendering.done = true;
  gRendering = wasRendering;
}

bool ClipboardRenderingUnderWay() { return gRendering; }

void OfferClipToClipboard(TBaseObject* view) {
  const bool pixels = HoldsPixelData(view);
  // On Win32s such a clip is offered by ClaimClipboardForPrivateData instead.
  if (pixels && IsWin32s()) return;
  DWORD flags = pixels ? kTransferVectorClip : kTransferImage;
  // The desktop's clipboard takes the picture at any size.
  if (!FitsLimit(view) && !DesktopClipboardBridged()) flags = kTransferPlaceholder;
  IDataObject* data = NewTransferObject(flags);
  if (data == nullptr) return;
  GetClipboardHandler().SetOfferedDataObject(data);
  SetOleClipboardObject(data);
  data->Release();
}

void InstallClipboardTransfer() {
  AppFrameServices& appFrame = GetAppFrameServices();
  appFrame.registerDropTarget = [](HWND frame, bool on) {
    if (on)
      RegisterFrameDropTarget(frame);
    else
      RevokeFrameDropTarget(frame);
  };
  ClipboardServices& clipboard = GetClipboardServices();
  clipboard.putOnDataObject = [](UINT format, int32_t storage, void* handle) {
    // The target is the object of the rendering now under way, as RenderClipboardFormat has set
    // it.
    IDataObject* data = GetClipboardHandler().CurrentRendering().data;
    STGMEDIUM medium;
    medium.tymed = DWORD(storage);
    medium.handle = handle;
    if (data == nullptr) {
      ReleaseStgMedium(&medium);
      return;
    }
    const FORMATETC entry{CLIPFORMAT(format), nullptr, DVASPECT_CONTENT, -1, DWORD(storage)};
    // TRUE hands the medium over to the data object, but only when the call succeeds; after a
    // failure it still belongs to this side.
    if (FAILED(data->SetData(&entry, &medium, TRUE))) ReleaseStgMedium(&medium);
  };
  appFrame.renderClipboardFormat = [](UINT format, void* data) {
    // A request through the frame brings no stream, hence the null.
    RenderClipboardFormat(format, static_cast<IDataObject*>(data), nullptr);
  };
  appFrame.setOleClipboard = [](void* data) { OleSetClipboard(static_cast<IDataObject*>(data)); };
  GetApplicationServices().clipboardSetupMenus = [] { GetClipboardHandler().HandleSetupMenus(); };
  clipboard.oleClipboardIsForeign = OleClipboardIsForeign;
  clipboard.hasImportableData = ClipboardHasImportableData;
  GetApplicationServices().handOverClipboardAtExit = HandOverClipboardAtExit;
  GetApplicationServices().claimClipboardForPrivateData = [](TBaseObject* view) { ClaimClipboardForPrivateData(view); };
}
