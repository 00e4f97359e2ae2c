/*
 * Offers a picture to OLE and clipboard consumers and renders a format only when it is asked for.
 * CDataObject owns the format table and the rendered handles, while its inner CImpIDataObject
 * answers the IDataObject calls and forwards identity and lifetime to the controlling object. A
 * GetData request is checked against the table and passed to Render, whose renderer or window
 * stores the result in a slot through SetData; GetData then gives or lends that handle. FInit has
 * to succeed first, as it creates the inner object. The functions at the end build the records and
 * pictures that GetData hands out.
 */
#include "appframe/TransferDataObject.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "framework/documents/Document.h"
#include "platform/gdi/BitmapBits.h"
#include "platform/gdi/Font.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/Metafile.h"
#include "platform/gdi/Text.h"
#include "platform/kernel/CodePage.h"
#include "platform/kernel/GlobalMemory.h"
#include "platform/ole/Storage.h"
#include "platform/user/Clipboard.h"
#include "platform/user/Message.h"
#include "appframe/ClipboardTransfer.h"
#include "appframe/EmbeddedDataObject.h"
#include "appframe/FormatEnumerator.h"
#include "appframe/ServerClassId.h"
#include "appframe/ServerGlue.h"
#include "appframe/ServerObject.h"
#include "appframe/AppFrameGlobals.h"

namespace {

constexpr DWORD kRecomposeOnResize = 1;  // OLEMISC_RECOMPOSEONRESIZE

FORMATETC Entry(UINT format, DWORD medium) {
  return FORMATETC{CLIPFORMAT(format), nullptr, DVASPECT_CONTENT, -1, medium};
}

// Writes byte by byte, so neither alignment nor the processor's byte order matters: 0x1234 in two
// bytes becomes 34 12.
void PutLittle(uint8_t* at, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) at[i] = uint8_t(value >> (8 * i));
}

// Takes over the metafile: on success it belongs to the returned block, on failure it is deleted
// here. The caller must not use or free it afterwards.
HGLOBAL WrapMetafile(HMETAFILE metafile, int width, int height) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, sizeof(METAFILEPICT));
  auto* picture = block != nullptr ? static_cast<METAFILEPICT*>(GlobalLock(block)) : nullptr;
  if (picture == nullptr) {
    if (block != nullptr) GlobalFree(block);
    DeleteMetaFile(metafile);
    return nullptr;
  }
  // An MM_ANISOTROPIC picture states its suggested size in hundredths of a millimetre, whereas the
  // width and height come in as pixels.
  int32_t extents[4] = {width, height, 0, 0};
  ConvertRectUnits(extents, false);
  picture->mm = MM_ANISOTROPIC;
  picture->xExt = extents[0];
  picture->yExt = extents[1];
  picture->hMF = metafile;
  GlobalUnlock(block);
  return block;
}

// Frees a rendering the object holds, by its kind.
void FreeHeld(HANDLE& handle, bool gdi) {
  if (handle == nullptr) return;
  if (gdi)
    DeleteObject(static_cast<HGDIOBJ>(handle));
  else
    GlobalFree(handle);
  // An empty slot tells GetData to render again and keeps the handle from being freed twice.
  handle = nullptr;
}

}  // namespace

// Registering a name again returns the number it already has, so these functions can be called for
// each comparison.
UINT NativeTransferFormat() { return RegisterClipboardFormat(kNativeFormatName); }
UINT VectorClipTransferFormat() { return RegisterClipboardFormat("VELNA QZ3"); }
UINT ServerClassFormat() { return RegisterClipboardFormat(kServerClassId); }

// ---- CDataObject ----

CDataObject::CDataObject(IUnknown* outer, TransferRenderer render, DWORD flags, HWND window)
    : outer_(outer), render_(std::move(render)), window_(window) {
  // The enumerator gets the table in the order of these calls. The longest path, an image outside
  // Win32s, adds seven entries, so formats_ needs room for at least that many.
  auto add = [&](UINT format, DWORD medium) { formats_[formatCount_++] = Entry(format, medium); };
  if (flags & kTransferPlaceholder) {
    placeholder_ = true;
    add(CF_METAFILEPICT, TYMED_MFPICT);
    return;
  }
  if (flags & kTransferHandOver) {
    handOver_ = true;
    // The bit is removed so that the equality tests below see only the kind of transfer.
    flags &= ~kTransferHandOver;
  }
  if (flags == kTransferVectorClip) {
    add(VectorClipTransferFormat(), TYMED_HGLOBAL);
    return;
  }
  add(CF_DIB, TYMED_HGLOBAL);
  add(CF_METAFILEPICT, TYMED_MFPICT);
  add(CF_BITMAP, TYMED_GDI);
  add(CF_PALETTE, TYMED_GDI);
  if (flags == kTransferImage && !IsWin32s()) {
    add(NativeTransferFormat(), TYMED_ISTREAM);
    add(RegisterClipboardFormat("Embed Source"), TYMED_ISTORAGE);
    add(RegisterClipboardFormat("Object Descriptor"), TYMED_HGLOBAL);
  }
}

// The slots hold only what was not given away, since GetData empties a slot when the consumer
// takes the handle. The inner object is deleted rather than released, because its Release merely
// counts and forwards to the controlling object.
CDataObject::~CDataObject() {
  FreeHeld(dib_, false);
  FreeHeld(vectorClip_, false);
  FreeHeld(bitmap_, true);
  FreeHeld(palette_, true);
  if (adviseHolder_ != nullptr) adviseHolder_->Release();
  delete data_;
}

// Must be called after construction and its result checked: without the inner object there is no
// IDataObject to query. Inside an outer object, that one controls identity and lifetime; otherwise
// this object does.
bool CDataObject::FInit() {
  data_ = new (std::nothrow) CImpIDataObject(this, outer_ != nullptr ? outer_ : this);
  dib_ = nullptr;
  return data_ != nullptr;
}

HRESULT CDataObject::QueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  if (iid == IID_IUnknown)
    *object = static_cast<IUnknown*>(this);
  else if (iid == IID_IDataObject && data_ != nullptr)
    *object = static_cast<IDataObject*>(data_);
  else
    return E_NOINTERFACE;
  // The reference is counted through the pointer handed out: IUnknown counts on this object,
  // IDataObject on the controlling one.
  static_cast<IUnknown*>(*object)->AddRef();
  return S_OK;
}

ULONG CDataObject::AddRef() { return ++references_; }

ULONG CDataObject::Release() {
  const ULONG left = --references_;
  if (left == 0) delete this;
  return left;
}

bool CDataObject::Offers(UINT format) const {
  for (size_t i = 0; i < formatCount_; ++i)
    if (formats_[i].cfFormat == format) return true;
  return false;
}

// The renderer function takes precedence over the window. The window receives WM_RENDERFORMAT with
// the data object in lParam, so that it can store its result there. Nothing is returned; the
// caller looks at the slot, and a slot still null means the rendering failed.
void CDataObject::Render(UINT format) {
  if (render_) {
    render_(format, data_, nullptr);
    return;
  }
  if (window_ != nullptr) SendMessage(window_, WM_RENDERFORMAT, format, reinterpret_cast<LPARAM>(static_cast<IDataObject*>(data_)));
}

// ---- CImpIDataObject ----

CImpIDataObject::CImpIDataObject(CDataObject* owner, IUnknown* controlling) : owner_(owner), controlling_(controlling) {
  embeddedObject_ = CLIPFORMAT(RegisterClipboardFormat("Embedded Object"));
  objectDescriptor_ = CLIPFORMAT(RegisterClipboardFormat("Object Descriptor"));
}

HRESULT CImpIDataObject::QueryInterface(REFIID iid, void** object) { return controlling_->QueryInterface(iid, object); }

// The count kept here never deletes anything; the controlling object's count decides the lifetime
// of both.
ULONG CImpIDataObject::AddRef() {
  ++references_;
  return controlling_->AddRef();
}

ULONG CImpIDataObject::Release() {
  --references_;
  return controlling_->Release();
}

HRESULT CImpIDataObject::GetData(const FORMATETC* format, STGMEDIUM* medium) {
  if (format == nullptr || medium == nullptr) return E_INVALIDARG;
  if ((format->dwAspect & DVASPECT_CONTENT) == 0) return DV_E_FORMATETC;
  const UINT f = format->cfFormat;
  // Only what the table offers is rendered.
  if (f == embeddedObject_ || !owner_->Offers(f)) return DV_E_FORMATETC;
  CDataObject& o = *owner_;
  // The descriptor is built anew for each request. With no release object in the medium, the
  // consumer frees the block.
  if (f == objectDescriptor_) {
    HANDLE descriptor = MakeObjectDescriptor(kServerClsid, DVASPECT_CONTENT, kRecomposeOnResize, kNativeFormatName,
                                              GetFrontDocumentName());
    if (descriptor == nullptr) return E_OUTOFMEMORY;
    *medium = STGMEDIUM{};
    medium->tymed = TYMED_HGLOBAL;
    medium->handle = descriptor;
    return S_OK;
  }
  // A GDI object rendered for the request goes to the consumer.
  auto giveGdi = [&](HANDLE& held) -> HRESULT {
    if ((format->tymed & TYMED_GDI) == 0) return DV_E_FORMATETC;
    // Rendered on every request, without looking at the slot first, because a GDI object given out
    // is the consumer's to delete. The slot is emptied below for the same reason.
    o.Render(f);
    if (held == nullptr) return DV_E_FORMATETC;
    *medium = STGMEDIUM{};
    medium->tymed = TYMED_GDI;
    medium->handle = held;
    held = nullptr;
    return S_OK;
  };
  // A global block is lent (this object its release object) or given.
  auto giveGlobal = [&](HANDLE& held) -> HRESULT {
    if ((format->tymed & TYMED_HGLOBAL) == 0) return DV_E_FORMATETC;
    // A block that was lent stays in its slot and serves later requests without another rendering.
    if (held == nullptr) o.Render(f);
    if (held == nullptr) return DV_E_FORMATETC;
    *medium = STGMEDIUM{};
    medium->tymed = TYMED_HGLOBAL;
    medium->handle = held;
    if (o.handOver_) {
      held = nullptr;
    } else {
      // With a release object set, ReleaseStgMedium calls its Release instead of freeing the
      // block. The AddRef below pairs with that call and keeps the block's owner alive while the
      // block is on loan.
      medium->pUnkForRelease = this;
      AddRef();
    }
    return S_OK;
  };
  if (f == CF_BITMAP) return giveGdi(o.bitmap_);
  if (f == CF_PALETTE) return giveGdi(o.palette_);
  if (f == CF_DIB) return giveGlobal(o.dib_);
  if (f == VectorClipTransferFormat()) return giveGlobal(o.vectorClip_);
  if (f == CF_METAFILEPICT) {
    if ((format->tymed & TYMED_MFPICT) == 0) return DV_E_FORMATETC;
    HANDLE picture = nullptr;
    if (o.placeholder_) {
      picture = MakePlaceholderMetafilePict();
    } else {
      // The metafile is made from the DIB, so the renderer is asked for CF_DIB and never for a
      // metafile.
      if (o.dib_ == nullptr) o.Render(CF_DIB);
      if (o.dib_ != nullptr) {
        picture = MakeMetafilePictFromDib(o.dib_);
        // When handing over, the DIB was only an intermediate step and goes at once; otherwise it
        // stays for later requests.
        if (o.handOver_) FreeHeld(o.dib_, false);
      }
    }
    if (picture == nullptr) return DV_E_FORMATETC;
    *medium = STGMEDIUM{};
    medium->tymed = TYMED_MFPICT;
    medium->handle = picture;
    return S_OK;
  }
  // A request for "Embed Source" ends here although the table offers it; that format is written by
  // GetDataHere into the caller's storage.
  return DV_E_FORMATETC;
}

// Fills a storage that the caller supplies and keeps. The picture goes as a DIB into the stream
// "CONTENTS"; a missing storage or a stream that cannot be created gives E_FAIL before anything is
// written.
HRESULT CImpIDataObject::GetDataHere(const FORMATETC* format, STGMEDIUM* medium) {
  if (format == nullptr || medium == nullptr) return E_INVALIDARG;
  if (format->cfFormat != RegisterClipboardFormat("Embed Source") || (format->tymed & TYMED_ISTORAGE) == 0)
    return DV_E_FORMATETC;
  medium->tymed = TYMED_ISTORAGE;
  medium->pUnkForRelease = nullptr;
  IStorage* storage = medium->pstg;
  IStream* stream = nullptr;
  if (storage == nullptr ||
      FAILED(storage->CreateStream(u"CONTENTS", STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_WRITE, 0, 0, &stream)))
    return E_FAIL;
  // The user type and class written here tell OLE which server the stored object belongs to.
  WriteFmtUserTypeStg(storage, CLIPFORMAT(NativeTransferFormat()), ProgramTextToWide(kNativeFormatName).c_str());
  WriteClassStg(storage, kServerClsid);
  RenderClipboardFormat(CF_DIB, this, stream);
  stream->Release();
  return S_OK;
}

// Answers from the table without rendering. The medium has to fit as well: CF_BITMAP asked for as
// TYMED_HGLOBAL gives S_FALSE. The server class format is accepted without a table entry.
HRESULT CImpIDataObject::QueryGetData(const FORMATETC* format) {
  if (format == nullptr) return E_INVALIDARG;
  if ((format->dwAspect & DVASPECT_CONTENT) == 0) return DV_E_FORMATETC;
  const UINT f = format->cfFormat;
  DWORD needed = 0;
  if (f == CF_BITMAP || f == CF_PALETTE)
    needed = TYMED_GDI;
  else if (f == CF_METAFILEPICT)
    needed = TYMED_MFPICT;
  else if (f == CF_DIB || f == ServerClassFormat())
    needed = TYMED_HGLOBAL;
  // A format the table does not offer is not to be had.
  if (needed == 0 || (f != ServerClassFormat() && !owner_->Offers(f))) return S_FALSE;
  return (format->tymed & needed) != 0 ? S_OK : S_FALSE;
}

HRESULT CImpIDataObject::GetCanonicalFormatEtc(const FORMATETC*, FORMATETC* canonical) {
  if (canonical == nullptr) return E_INVALIDARG;
  canonical->ptd = nullptr;
  // Says that the caller's format is already the canonical one; the target device must then be
  // null.
  return DATA_S_SAMEFORMATETC;
}

// The way a rendering gets into the object. The slot takes ownership of the handle, so whoever
// delivers it must not free it. Metafiles are refused, as GetData derives them from the DIB.
HRESULT CImpIDataObject::SetData(const FORMATETC* format, STGMEDIUM* medium, BOOL) {
  if (format == nullptr || medium == nullptr) return E_INVALIDARG;
  CDataObject& o = *owner_;
  const UINT f = format->cfFormat;
  HANDLE* slot = nullptr;
  bool gdi = false;
  if (f == CF_BITMAP) {
    slot = &o.bitmap_;
    gdi = true;
  } else if (f == CF_PALETTE) {
    slot = &o.palette_;
    gdi = true;
  } else if (f == CF_DIB) {
    slot = &o.dib_;
  } else if (f == VectorClipTransferFormat()) {
    slot = &o.vectorClip_;
  } else {
    return DV_E_FORMATETC;
  }
  // Storing the handle that is already held must not free it; any other handle replaces and frees
  // the old one.
  if (*slot != medium->handle) FreeHeld(*slot, gdi);
  *slot = medium->handle;
  return S_OK;
}

HRESULT CImpIDataObject::EnumFormatEtc(DWORD direction, IEnumFORMATETC** formats) {
  if (formats == nullptr) return E_INVALIDARG;
  *formats = nullptr;
  if (direction != DATADIR_GET) return E_FAIL;
  auto* enumerator = new (std::nothrow) CEnumFormatEtc(controlling_, owner_->FormatCount(), owner_->Formats());
  if (enumerator == nullptr) return E_FAIL;
  // This reference belongs to the caller, who releases it when done.
  enumerator->AddRef();
  *formats = enumerator;
  return S_OK;
}

HRESULT CImpIDataObject::DAdvise(const FORMATETC* format, DWORD flags, IAdviseSink* sink, DWORD* connection) {
  // The advise holder is created at the first request and from then on keeps the list of
  // connections.
  if (owner_->adviseHolder_ == nullptr && FAILED(CreateDataAdviseHolder(&owner_->adviseHolder_))) {
    owner_->adviseHolder_ = nullptr;
    return E_OUTOFMEMORY;
  }
  return owner_->adviseHolder_->Advise(this, format, flags, sink, connection);
}

HRESULT CImpIDataObject::DUnadvise(DWORD connection) {
  if (owner_->adviseHolder_ == nullptr) return E_FAIL;
  const HRESULT result = owner_->adviseHolder_->Unadvise(connection);
  owner_->adviseHolder_->Release();
  owner_->adviseHolder_ = nullptr;
  return result;
}

HRESULT CImpIDataObject::EnumDAdvise(IEnumSTATDATA** connections) {
  if (owner_->adviseHolder_ == nullptr) {
    if (connections != nullptr) *connections = nullptr;
    return E_FAIL;
  }
  return owner_->adviseHolder_->EnumAdvise(connections);
}

// ---- supporting pictures and records ----

HANDLE MakeObjectDescriptor(const CLSID& clsid, DWORD aspect, DWORD status, const std::string& userType,
                             const std::string& source) {
  const std::u16string type = ProgramTextToWide(userType), from = ProgramTextToWide(source);
  // Lengths are in bytes of UTF-16 with the terminating zero, and an empty text takes no room. A
  // type "AB" needs 6 bytes at offset 52, so the source text starts at 58; with a source "X" of 4
  // bytes the whole record has 62.
  const size_t typeBytes = userType.empty() ? 0 : 2 * (type.size() + 1);
  const size_t sourceBytes = source.empty() ? 0 : 2 * (from.size() + 1);
  const size_t size = 52 + typeBytes + sourceBytes;
  // Zeroed memory matters: it supplies the terminators of both texts, the size and point fields
  // left unset, and the offset 0 that stands for an absent text.
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_DDESHARE, size);
  auto* bytes = block != nullptr ? static_cast<uint8_t*>(GlobalLock(block)) : nullptr;
  if (bytes == nullptr) {
    if (block != nullptr) GlobalFree(block);
    return nullptr;
  }
  PutLittle(bytes, uint32_t(size), 4);
  PutLittle(bytes + 4, clsid.Data1, 4);
  PutLittle(bytes + 8, clsid.Data2, 2);
  PutLittle(bytes + 10, clsid.Data3, 2);
  std::memcpy(bytes + 12, clsid.Data4, 8);
  PutLittle(bytes + 20, aspect, 4);
  PutLittle(bytes + 40, status, 4);
  auto putText = [&](size_t at, const std::u16string& text) {
    for (size_t i = 0; i < text.size(); ++i) PutLittle(bytes + at + 2 * i, text[i], 2);
  };
  if (typeBytes != 0) {
    PutLittle(bytes + 44, 52, 4);
    putText(52, type);
  }
  if (sourceBytes != 0) {
    PutLittle(bytes + 48, uint32_t(52 + typeBytes), 4);
    putText(52 + typeBytes, from);
  }
  GlobalUnlock(block);
  return block;
}

// Draws the text into a monochrome bitmap and records its pixels in the metafile, so playing the
// picture does not depend on a font. Returns null when any needed step fails.
HANDLE MakePlaceholderMetafilePict() {
  HDC recording = CreateMetaFile(nullptr);
  if (recording == nullptr) return nullptr;
  std::string text = LoadPlaceholderText();
  HDC info = CreateIC("DISPLAY", nullptr, nullptr, nullptr);
  HDC memory = CreateCompatibleDC(info);
  HBITMAP bitmap = nullptr;
  SIZE size{0, 0};
  bool drawn = false;
  std::vector<uint8_t> bits;
  // A 1-bit DIB has two colours and GetDIBits fills in both, while BITMAPINFO itself has room for
  // only one.
  std::vector<uint8_t> header(sizeof(BITMAPINFOHEADER) + 2 * sizeof(RGBQUAD));
  auto* bitmapInfo = reinterpret_cast<BITMAPINFO*>(header.data());
  if (memory != nullptr) {
    HGDIOBJ oldFont = SelectObject(memory, GetStockObject(SYSTEM_FONT));
    GetTextExtentPoint32(memory, text.c_str(), int(text.size()), &size);
    // An empty text measures 0 wide; at least one pixel each way keeps the bitmap valid.
    size.cx = std::max<LONG>(size.cx, 1);
    size.cy = std::max<LONG>(size.cy, 1);
    bitmap = CreateBitmap(size.cx, size.cy, 1, 1, nullptr);
    if (bitmap != nullptr) {
      HGDIOBJ oldBitmap = SelectObject(memory, bitmap);
      RECT area{0, 0, size.cx, size.cy};
      PatBlt(memory, 0, 0, size.cx, size.cy, WHITENESS);
      DrawText(memory, text.c_str(), int(text.size()), &area, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
      // GetDIBits requires that the bitmap is not selected into a device context.
      SelectObject(memory, oldBitmap);
      // The text's pixels as a DIB, which the metafile keeps.
      BITMAPINFOHEADER& h = bitmapInfo->bmiHeader;
      h.biSize = sizeof(BITMAPINFOHEADER);
      h.biWidth = size.cx;
      h.biHeight = size.cy;
      h.biPlanes = 1;
      h.biBitCount = 1;
      // DIB rows are padded to 4 bytes: a width of 33 pixels takes 8 bytes a row.
      bits.resize(size_t((size.cx + 31) / 32 * 4) * size_t(size.cy));
      drawn = GetDIBits(memory, bitmap, 0, UINT(size.cy), bits.data(), bitmapInfo, DIB_RGB_COLORS) != 0;
    }
    SelectObject(memory, oldFont);
  }
  if (drawn) {
    SetMapMode(recording, MM_ANISOTROPIC);
    SetWindowOrgEx(recording, 0, 0, nullptr);
    SetViewportOrgEx(recording, 0, 0, nullptr);
    SetWindowExtEx(recording, size.cx, size.cy, nullptr);
    SetViewportExtEx(recording, size.cx, size.cy, nullptr);
    StretchDIBits(recording, 0, 0, size.cx, size.cy, 0, 0, size.cx, size.cy, bits.data(), bitmapInfo,
                  DIB_RGB_COLORS, SRCCOPY);
  }
  if (bitmap != nullptr) DeleteObject(bitmap);
  if (memory != nullptr) DeleteDC(memory);
  if (info != nullptr) DeleteDC(info);
  // Closed even when nothing was drawn, because that is what ends the recording context; the empty
  // metafile is then deleted.
  HMETAFILE metafile = CloseMetaFile(recording);
  if (metafile == nullptr) return nullptr;
  if (!drawn) {
    DeleteMetaFile(metafile);
    return nullptr;
  }
  return WrapMetafile(metafile, size.cx, size.cy);
}

// Without a front document the name is empty, and the object descriptor then carries no source
// text.
std::string GetFrontDocumentName() {
  TBaseDocument* document = FrontDocument();
  if (document == nullptr) return {};
  CountedString name;
  document->GetName(name);
  return name.ToString();
}
