/*
 * Puts an IDataObject on the clipboard by promise and reads the clipboard back as one.
 * OleSetClipboard stores the object in the shared Current and announces its formats with no data;
 * a later request reaches ClipboardWindowProc as WM_RENDERFORMAT, and RenderFormat asks the object
 * then. OleFlushClipboard has the promises rendered at once and lets the object go.
 * OleGetClipboard returns the stored object itself while there is one, otherwise a ClipboardReader
 * that copies data out. The window must exist before the clipboard is opened for setting, since it
 * becomes the owner that gets these messages.
 */
#include "platform/ole/OleClipboard.h"

#include <cstring>
#include <new>
#include <vector>

#include "platform/gdi/Gdi.h"
#include "platform/gdi/Metafile.h"
#include "platform/kernel/GlobalMemory.h"
#include "platform/ole/FormatList.h"
#include "platform/user/Clipboard.h"
#include "platform/user/Message.h"
#include "platform/user/WindowManager.h"

namespace {

constexpr const char* kWindowClass = "OleClipboardWindow";
constexpr DWORD kClipboardMedia = TYMED_HGLOBAL | TYMED_GDI | TYMED_MFPICT;

// data holds one counted reference while it is not null, and promised lists what was announced for
// it; LetGo clears both together. window outlives them and serves the next object.
struct Current {
  IDataObject* data = nullptr;
  std::vector<FORMATETC> promised;
  HWND window = nullptr;
};

Current& C() {
  static Current current;
  return current;
}

// The fields are cleared before Release, because releasing may run the object's destructor, and
// code called from there must already find no current object.
void LetGo() {
  Current& c = C();
  IDataObject* data = c.data;
  c.data = nullptr;
  c.promised.clear();
  if (data != nullptr) data->Release();
}

HGLOBAL CopyBlock(HGLOBAL block) {
  const size_t size = GlobalSize(block);
  const void* from = GlobalLock(block);
  if (from == nullptr) return nullptr;
  HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, size);
  void* to = copy != nullptr ? GlobalLock(copy) : nullptr;
  if (to != nullptr) {
    std::memcpy(to, from, size);
    GlobalUnlock(copy);
  } else if (copy != nullptr) {
    GlobalFree(copy);
    copy = nullptr;
  }
  GlobalUnlock(block);
  return copy;
}

// The block holds a metafile handle, so copying its bytes alone would leave two blocks naming one
// metafile, and freeing both would delete it twice. The metafile is therefore rebuilt from its
// bits and the new handle put in the copy.
HGLOBAL CopyMetafilePict(HGLOBAL block) {
  const auto* picture = static_cast<const METAFILEPICT*>(GlobalLock(block));
  if (picture == nullptr || GlobalSize(block) < sizeof(METAFILEPICT)) {
    if (picture != nullptr) GlobalUnlock(block);
    return nullptr;
  }
  METAFILEPICT copy = *picture;
  GlobalUnlock(block);
  const UINT size = GetMetaFileBitsEx(copy.hMF, 0, nullptr);
  std::vector<BYTE> bits(size);
  if (size == 0 || GetMetaFileBitsEx(copy.hMF, size, bits.data()) != size) return nullptr;
  copy.hMF = SetMetaFileBitsEx(size, bits.data());
  if (copy.hMF == nullptr) return nullptr;
  HGLOBAL made = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, sizeof(METAFILEPICT));
  auto* to = made != nullptr ? static_cast<METAFILEPICT*>(GlobalLock(made)) : nullptr;
  if (to == nullptr) {
    if (made != nullptr) GlobalFree(made);
    DeleteMetaFile(copy.hMF);
    return nullptr;
  }
  *to = copy;
  GlobalUnlock(made);
  return made;
}

HPALETTE CopyPalette(HPALETTE palette) {
  const UINT count = GetPaletteEntries(palette, 0, 0, nullptr);
  if (count == 0) return nullptr;
  // LOGPALETTE already contains one entry, so there is room for one more than needed: 256 colours
  // take 8 + 256 * 4 = 1032 bytes.
  std::vector<uint8_t> block(sizeof(LOGPALETTE) + count * sizeof(PALETTEENTRY));
  auto* logical = reinterpret_cast<LOGPALETTE*>(block.data());
  logical->palVersion = 0x300;
  logical->palNumEntries = WORD(count);
  GetPaletteEntries(palette, 0, count, logical->palPalEntry);
  return CreatePalette(logical);
}

HBITMAP CopyBitmap(HBITMAP bitmap) {
  BITMAP info{};
  if (GetObject(bitmap, sizeof info, &info) == 0) return nullptr;
  HDC screen = GetDC(nullptr);
  // Made from the screen's context: a new memory context starts with a one-pixel monochrome
  // bitmap, and a bitmap compatible with that would lose the colours.
  HBITMAP copy = CreateCompatibleBitmap(screen, info.bmWidth, info.bmHeight);
  HDC from = CreateCompatibleDC(screen), to = CreateCompatibleDC(screen);
  ReleaseDC(nullptr, screen);
  if (copy != nullptr && from != nullptr && to != nullptr) {
    HGDIOBJ a = SelectObject(from, bitmap), b = SelectObject(to, copy);
    BitBlt(to, 0, 0, info.bmWidth, info.bmHeight, from, 0, 0, SRCCOPY);
    SelectObject(from, a);
    SelectObject(to, b);
  }
  if (from != nullptr) DeleteDC(from);
  if (to != nullptr) DeleteDC(to);
  return copy;
}

// The handle the clipboard keeps for a rendered medium: the medium's own
// when it is given away, a copy when it is lent. Null when neither works.
HANDLE ClipboardHandleOf(STGMEDIUM& medium) {
  HANDLE handle = nullptr;
  const bool lent = medium.pUnkForRelease != nullptr;
  switch (medium.tymed) {
    case TYMED_HGLOBAL: handle = lent ? CopyBlock(medium.handle) : medium.handle; break;
    case TYMED_MFPICT: handle = lent ? CopyMetafilePict(medium.handle) : medium.handle; break;
    case TYMED_GDI:
      if (!lent) {
        handle = medium.handle;
      } else if (GetObjectType(medium.handle) == OBJ_PAL) {
        handle = CopyPalette(static_cast<HPALETTE>(medium.handle));
      } else {
        handle = CopyBitmap(static_cast<HBITMAP>(medium.handle));
      }
      break;
    default: break;
  }
  // A lent medium is released as soon as the copy has been tried. One given away is released only
  // if no handle came out, as for a stream; otherwise the handle is now the caller's and must not
  // be freed here.
  if (lent)
    ReleaseStgMedium(&medium);
  else if (handle == nullptr)
    ReleaseStgMedium(&medium);
  return handle;
}

// Runs while whoever asked for the format has the clipboard open, so it must not open it itself.
// The first promised entry with this format decides: if GetData fails, later entries are not tried
// and the format stays without data.
void RenderFormat(UINT format) {
  Current& c = C();
  if (c.data == nullptr) return;
  for (const FORMATETC& entry : c.promised) {
    if (entry.cfFormat != format) continue;
    FORMATETC asked = entry;
    // Only media the clipboard can hold are asked for: an entry offering TYMED_HGLOBAL |
    // TYMED_ISTREAM, 5, masked with 49 leaves 1, so a stream is not requested.
    asked.tymed = entry.tymed & kClipboardMedia;
    STGMEDIUM medium;
    if (FAILED(c.data->GetData(&asked, &medium))) return;
    HANDLE handle = ClipboardHandleOf(medium);
    if (handle != nullptr && SetClipboardData(format, handle) == nullptr) {
      // The clipboard would not take it: it is freed here.
      STGMEDIUM own;
      // pUnkForRelease stays null, so this kind alone selects how the handle is freed.
      own.tymed = ClipboardFormatMedium(format);
      own.handle = handle;
      ReleaseStgMedium(&own);
    }
    return;
  }
}

LRESULT ClipboardWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_RENDERFORMAT: RenderFormat(UINT(wParam)); return 0;
    // Promises not kept by a flush go with the window.
    case WM_RENDERALLFORMATS: return 0;
    case WM_DESTROYCLIPBOARD: LetGo(); return 0;
    case WM_DESTROY:
      if (C().window == window) {
        LetGo();
        C().window = nullptr;
      }
      return 0;
    default: return DefWindowProc(window, message, wParam, lParam);
  }
}

HWND ClipboardWindow() {
  Current& c = C();
  if (c.window != nullptr && IsWindow(c.window)) return c.window;
  WNDCLASS wc{};
  wc.lpfnWndProc = ClipboardWindowProc;
  wc.lpszClassName = kWindowClass;
  RegisterClass(&wc);  // already registered: the class stays as it is
  c.window = CreateWindowEx(0, kWindowClass, "", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  return c.window;
}

// What another program put on the clipboard: each request opens the
// clipboard and copies the format out.
class ClipboardReader final : public IDataObject {
 public:
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IDataObject) {
      *object = static_cast<IDataObject*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++references_; }
  ULONG Release() override {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

  HRESULT GetData(const FORMATETC* format, STGMEDIUM* medium) override {
    if (format == nullptr || medium == nullptr) return E_INVALIDARG;
    *medium = STGMEDIUM{};
    // Each format has exactly one kind here, so a request for several media passes if that one is
    // among them; a mismatch fails before the clipboard is opened.
    const DWORD kind = ClipboardFormatMedium(format->cfFormat);
    if ((format->tymed & kind) == 0) return DV_E_TYMED;
    if (!OpenClipboard(nullptr)) return CLIPBRD_E_CANT_OPEN;
    HANDLE data = GetClipboardData(format->cfFormat);
    HANDLE copy = nullptr;
    if (data != nullptr) {
      // Copied, never given: the clipboard keeps its own.
      if (kind == TYMED_HGLOBAL) copy = CopyBlock(data);
      else if (kind == TYMED_MFPICT) copy = CopyMetafilePict(data);
      else if (GetObjectType(data) == OBJ_PAL) copy = CopyPalette(static_cast<HPALETTE>(data));
      else copy = CopyBitmap(static_cast<HBITMAP>(data));
    }
    CloseClipboard();
    // No data means the format is absent; data without a copy is reported as lack of memory.
    if (copy == nullptr) return data == nullptr ? DV_E_FORMATETC : E_OUTOFMEMORY;
    medium->tymed = kind;
    medium->handle = copy;
    return S_OK;
  }
  HRESULT GetDataHere(const FORMATETC*, STGMEDIUM*) override { return DV_E_FORMATETC; }
  HRESULT QueryGetData(const FORMATETC* format) override {
    if (format == nullptr) return E_INVALIDARG;
    if ((format->tymed & ClipboardFormatMedium(format->cfFormat)) == 0) return DV_E_TYMED;
    // Needs no open clipboard, so it also answers while another window holds it.
    return IsClipboardFormatAvailable(format->cfFormat) ? S_OK : DV_E_FORMATETC;
  }
  HRESULT GetCanonicalFormatEtc(const FORMATETC*, FORMATETC* canonical) override {
    if (canonical == nullptr) return E_INVALIDARG;
    canonical->ptd = nullptr;
    return DATA_S_SAMEFORMATETC;
  }
  HRESULT SetData(const FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
  HRESULT EnumFormatEtc(DWORD direction, IEnumFORMATETC** formats) override {
    if (formats == nullptr) return E_INVALIDARG;
    *formats = nullptr;
    if (direction != DATADIR_GET) return E_NOTIMPL;
    std::vector<FORMATETC> list;
    // If the clipboard cannot be opened, the caller gets an empty enumerator. Each format found is
    // the key to the next, and 0 both starts and ends the walk.
    if (OpenClipboard(nullptr)) {
      for (UINT f = EnumClipboardFormats(0); f != 0; f = EnumClipboardFormats(f))
        list.push_back(FORMATETC{CLIPFORMAT(f), nullptr, DVASPECT_CONTENT, -1, ClipboardFormatMedium(f)});
      CloseClipboard();
    }
    *formats = CreateFormatList(std::move(list));
    return *formats != nullptr ? S_OK : E_OUTOFMEMORY;
  }
  HRESULT DAdvise(const FORMATETC*, DWORD, IAdviseSink*, DWORD* connection) override {
    if (connection != nullptr) *connection = 0;
    return OLE_E_ADVISENOTSUPPORTED;
  }
  HRESULT DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
  HRESULT EnumDAdvise(IEnumSTATDATA** connections) override {
    if (connections != nullptr) *connections = nullptr;
    return OLE_E_ADVISENOTSUPPORTED;
  }

 private:
  ~ClipboardReader() override = default;
  ULONG references_ = 0;
};

}  // namespace

DWORD ClipboardFormatMedium(UINT format) {
  if (format == CF_BITMAP || format == CF_PALETTE) return TYMED_GDI;
  if (format == CF_METAFILEPICT) return TYMED_MFPICT;
  return TYMED_HGLOBAL;
}

HRESULT OleSetClipboard(IDataObject* data) {
  Current& c = C();
  HWND window = ClipboardWindow();
  if (window == nullptr) return E_OUTOFMEMORY;
  if (data == nullptr) {
    // No object of ours is there, so whatever else the clipboard holds is left as it is.
    if (c.data == nullptr) return S_OK;
    if (!OpenClipboard(window)) return CLIPBRD_E_CANT_OPEN;
    const BOOL emptied = EmptyClipboard();  // the current object is let go
    CloseClipboard();
    return emptied ? S_OK : CLIPBRD_E_CANT_EMPTY;
  }
  // The formats are gathered before the clipboard is opened, so an object that cannot list them
  // leaves the present contents untouched.
  std::vector<FORMATETC> promised;
  IEnumFORMATETC* formats = nullptr;
  if (FAILED(data->EnumFormatEtc(DATADIR_GET, &formats)) || formats == nullptr) return E_FAIL;
  FORMATETC entry;
  while (formats->Next(1, &entry, nullptr) == S_OK)
    if ((entry.tymed & kClipboardMedia) != 0) promised.push_back(entry);
  formats->Release();
  if (!OpenClipboard(window)) return CLIPBRD_E_CANT_OPEN;
  // Emptying makes this window the owner and, if it owned the clipboard already, first sends it
  // WM_DESTROYCLIPBOARD, which runs LetGo. The new object is therefore stored only afterwards;
  // stored earlier, it would be let go at once.
  if (!EmptyClipboard()) {
    CloseClipboard();
    return CLIPBRD_E_CANT_EMPTY;
  }
  data->AddRef();
  c.data = data;
  c.promised = promised;
  // A null handle is a promise: the window gets WM_RENDERFORMAT when somebody asks for the format.
  for (const FORMATETC& f : promised) SetClipboardData(f.cfFormat, nullptr);
  CloseClipboard();
  return S_OK;
}

HRESULT OleGetClipboard(IDataObject** data) {
  if (data == nullptr) return E_INVALIDARG;
  if (C().data != nullptr) {
    *data = C().data;
    (*data)->AddRef();
    return S_OK;
  }
  auto* reader = new (std::nothrow) ClipboardReader;
  *data = reader;
  if (reader == nullptr) return E_OUTOFMEMORY;
  reader->AddRef();
  return S_OK;
}

// Compares pointers only, and answers S_FALSE once the object has been flushed or replaced.
HRESULT OleIsCurrentClipboard(IDataObject* data) {
  return data != nullptr && data == C().data ? S_OK : S_FALSE;
}

HRESULT OleFlushClipboard() {
  Current& c = C();
  if (c.data == nullptr) return S_OK;
  HWND window = ClipboardWindow();
  if (window == nullptr || !OpenClipboard(window)) return CLIPBRD_E_CANT_OPEN;
  const std::vector<FORMATETC> promised = c.promised;
  // Each unrendered format brings WM_RENDERFORMAT to the window, and RenderFormat needs c.data, so
  // the object is let go only after the loop.
  for (const FORMATETC& f : promised) GetClipboardData(f.cfFormat);  // a promise is rendered now
  // The object goes; the clipboard keeps what it rendered.
  LetGo();
  CloseClipboard();
  HandClipboardToDesktop();
  return S_OK;
}
