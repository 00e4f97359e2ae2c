/*
 * Serves a container's data requests by passing one DIB handle through the document link. GetData
 * finds the DIB there or calls RenderEmbeddedDocumentDib, which renders the document and hands the
 * result back through SetData of the same object; GetData then takes it out of the link, as it is
 * or wrapped in a metafile picture. GetDataHere instead saves the whole document into the caller's
 * storage. Whoever holds the DIB at a given moment must free it, so the link's handle is cleared
 * as soon as the DIB leaves it.
 */
#include "appframe/EmbeddedDataObject.h"

#include <cmath>
#include <cstdlib>
#include <new>

#include "platform/gdi/Gdi.h"
#include "platform/gdi/GdiDib.h"
#include "platform/gdi/Metafile.h"
#include "platform/kernel/GlobalMemory.h"
#include "platform/kernel/CodePage.h"
#include "platform/ole/Storage.h"
#include "platform/user/Clipboard.h"
#include "appframe/FormatEnumerator.h"
#include "appframe/ServerDocumentLink.h"
#include "appframe/ServerGlue.h"

namespace {

constexpr int kHimetricPerInch = 2540;

// value x numerator / denominator, rounded to the nearest (halves away
// from zero).
int32_t Scale(int32_t value, int32_t numerator, int32_t denominator) {
  // A zero resolution gives 0 instead of a division by zero.
  if (denominator == 0) return 0;
  // The product is formed in 64 bits because pixels times 2540 can exceed 32 bits. For example, 1
  // pixel at 96 per inch is 2540 / 96 = 26.46, so 26.
  return int32_t(std::llround(double(int64_t(value) * numerator) / denominator));
}

FORMATETC DibFormat() { return FORMATETC{CLIPFORMAT(CF_DIB), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL}; }

}  // namespace

CImpIDataObjectEmbedded::CImpIDataObjectEmbedded(CLumicrafter* owner) : CServerInterface(owner) {
  // Registering a name again yields the same id system-wide, so the container's ids for these
  // names compare equal to these.
  embeddedObject_ = CLIPFORMAT(RegisterClipboardFormat("Embedded Object"));
  embedSource_ = CLIPFORMAT(RegisterClipboardFormat("Embed Source"));
}

HRESULT CImpIDataObjectEmbedded::GetData(const FORMATETC* format, STGMEDIUM* medium) {
  if (format == nullptr || medium == nullptr) return E_INVALIDARG;
  CLumicrafterDocument* link = owner_->Link();
  if (link == nullptr) return DV_E_FORMATETC;
  // Each request renders the document as it is now.
  auto render = [&] { return link->dib != nullptr || RenderEmbeddedDocumentDib(link->Document()); };
  switch (format->cfFormat) {
    case CF_METAFILEPICT: {
      *medium = STGMEDIUM{};
      medium->tymed = TYMED_MFPICT;
      if (!render()) return E_OUTOFMEMORY;
      // RenderEmbeddedDocumentDib does not look at SetData's result, so success alone does not
      // prove that a DIB arrived in the link.
      if (link->dib == nullptr) return DV_E_FORMATETC;
      HANDLE picture = MakeMetafilePictFromDib(link->dib);
      // The metafile has recorded its own copy of the bits, so the DIB can go whether or not the
      // picture was made. Clearing the link makes the next request render again.
      GlobalFree(link->dib);
      link->dib = nullptr;
      if (picture == nullptr) return DV_E_FORMATETC;
      medium->handle = picture;
      return S_OK;
    }
    case CF_DIB: {
      *medium = STGMEDIUM{};
      medium->tymed = TYMED_HGLOBAL;
      if (!render()) return E_OUTOFMEMORY;
      if (link->dib == nullptr) return DV_E_FORMATETC;
      // The block now belongs to the caller. The cleared medium has no pUnkForRelease, so
      // ReleaseStgMedium frees the block itself, and the link must forget it.
      medium->handle = link->dib;
      link->dib = nullptr;
      return S_OK;
    }
    default:
      return DV_E_FORMATETC;
  }
}

HRESULT CImpIDataObjectEmbedded::GetDataHere(const FORMATETC* format, STGMEDIUM* medium) {
  if (format == nullptr || medium == nullptr) return E_INVALIDARG;
  // The tymed field is a bit mask, so a caller may offer other media beside the storage.
  if (format->cfFormat != embedSource_ || (format->tymed & TYMED_ISTORAGE) == 0) return DV_E_FORMATETC;
  medium->tymed = TYMED_ISTORAGE;
  // The storage stays the caller's own; nothing here is to be released on its behalf.
  medium->pUnkForRelease = nullptr;
  IStorage* storage = medium->pstg;
  if (storage == nullptr) return E_FAIL;
  IStream* stream = nullptr;
  if (FAILED(storage->CreateStream(u"CONTENTS", STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_WRITE, 0, 0, &stream)))
    return E_FAIL;
  WriteFmtUserTypeStg(storage, owner_->nativeFormat, ProgramTextToWide(kNativeFormatName).c_str());
  WriteClassStg(storage, owner_->clsid);
  owner_->Link()->Save(stream);
  stream->Release();
  return S_OK;
}

HRESULT CImpIDataObjectEmbedded::QueryGetData(const FORMATETC* format) {
  if (format == nullptr) return E_INVALIDARG;
  if ((format->dwAspect & DVASPECT_CONTENT) == 0) return S_FALSE;
  DWORD needed = 0;
  if (format->cfFormat == embedSource_ || format->cfFormat == owner_->nativeFormat)
    needed = TYMED_ISTORAGE;
  else if (format->cfFormat == CF_METAFILEPICT)
    needed = TYMED_MFPICT;
  else if (format->cfFormat == CF_DIB)
    needed = TYMED_HGLOBAL;
  // An unknown format leaves needed at 0 and is refused. CF_DIB asked for as HGLOBAL or MFPICT
  // together passes; asked for as MFPICT alone it gives S_FALSE.
  return needed != 0 && (format->tymed & needed) != 0 ? S_OK : S_FALSE;
}

HRESULT CImpIDataObjectEmbedded::GetCanonicalFormatEtc(const FORMATETC*, FORMATETC* canonical) {
  if (canonical == nullptr) return E_INVALIDARG;
  canonical->ptd = nullptr;
  // Tells the caller that the canonical format equals the one passed in, so beyond the null target
  // device no field is filled in.
  return DATA_S_SAMEFORMATETC;
}

HRESULT CImpIDataObjectEmbedded::SetData(const FORMATETC* format, STGMEDIUM* medium, BOOL) {
  if (format == nullptr || medium == nullptr) return E_INVALIDARG;
  CLumicrafterDocument* link = owner_->Link();
  if (format->cfFormat == CF_DIB) {
    // Keeps the handle itself, not a copy, so the block has to stay valid until GetData takes it
    // out of the link.
    link->dib = medium->handle;
    link->metafilePicture = nullptr;
    return S_OK;
  }
  if (format->cfFormat == CF_METAFILEPICT) {
    link->metafilePicture = medium->handle;
    return S_OK;
  }
  return DV_E_FORMATETC;
}

HRESULT CImpIDataObjectEmbedded::EnumFormatEtc(DWORD direction, IEnumFORMATETC** formats) {
  if (formats == nullptr) return E_INVALIDARG;
  *formats = nullptr;
  if (direction != DATADIR_GET) return E_FAIL;
  // The nothrow form keeps a failed allocation from throwing across the COM call.
  auto* enumerator = new (std::nothrow) CEnumFormatEtc(owner_, owner_->formats.size(), owner_->formats.data());
  if (enumerator == nullptr) return E_FAIL;
  enumerator->AddRef();
  *formats = enumerator;
  return S_OK;
}

HRESULT CImpIDataObjectEmbedded::DAdvise(const FORMATETC* format, DWORD flags, IAdviseSink* sink,
                                         DWORD* connection) {
  // The holder is made at the first connection. After a failure the pointer is null again, so a
  // later call retries and DUnadvise and EnumDAdvise still see that there is none.
  if (owner_->dataAdviseHolder == nullptr && FAILED(CreateDataAdviseHolder(&owner_->dataAdviseHolder))) {
    owner_->dataAdviseHolder = nullptr;
    return E_OUTOFMEMORY;
  }
  return owner_->dataAdviseHolder->Advise(this, format, flags, sink, connection);
}

HRESULT CImpIDataObjectEmbedded::DUnadvise(DWORD connection) {
  if (owner_->dataAdviseHolder == nullptr) return E_FAIL;
  return owner_->dataAdviseHolder->Unadvise(connection);
}

HRESULT CImpIDataObjectEmbedded::EnumDAdvise(IEnumSTATDATA** connections) {
  if (owner_->dataAdviseHolder == nullptr) {
    if (connections != nullptr) *connections = nullptr;
    return E_FAIL;
  }
  return owner_->dataAdviseHolder->EnumAdvise(connections);
}

bool RenderEmbeddedDocumentDib(TBaseDocument* document) {
  if (document == nullptr) return false;
  const ServerDocumentServices& services = GetServerDocumentServices();
  HANDLE dib = services.renderDocumentDib ? services.renderDocumentDib(document) : nullptr;
  if (dib == nullptr) return false;
  CLumicrafter* object = ServerObjectOf(document);
  IDataObject* data = nullptr;
  if (object == nullptr || FAILED(object->QueryInterface(IID_IDataObject, reinterpret_cast<void**>(&data)))) {
    // Nobody has taken the DIB yet, so it is freed here; after SetData it is the link's.
    GlobalFree(dib);
    return false;
  }
  const FORMATETC format = DibFormat();
  STGMEDIUM medium;
  medium.tymed = TYMED_HGLOBAL;
  medium.handle = dib;
  data->SetData(&format, &medium, TRUE);
  data->Release();
  return true;
}

HANDLE MakeMetafilePictFromDib(HANDLE dib) {
  if (dib == nullptr) return nullptr;
  const auto* header = static_cast<const uint8_t*>(GlobalLock(dib));
  if (header == nullptr) return nullptr;
  // Unlocks the DIB on every return below; the block itself remains the caller's.
  struct Unlock {
    HGLOBAL block;
    ~Unlock() { GlobalUnlock(block); }
  } unlock{dib};
  // The colours the header names, then the bits, all inside the block.
  const size_t size = GlobalSize(dib);
  DibLayout layout;
  if (size < sizeof(BITMAPINFOHEADER) || !ReadDibLayout(header, DIB_RGB_COLORS, layout)) return nullptr;
  const size_t bitsAt = layout.header.biSize + layout.colorTableBytes;
  // Comparing with the remainder avoids an overflowing sum, and the first test keeps the
  // subtraction from wrapping. With bitsAt 40 in a 360-byte block, 320 bytes of bits pass and 321
  // do not.
  if (bitsAt > size || layout.bitsBytes > size - bitsAt) return nullptr;
  const int width = layout.header.biWidth;
  // A top-down DIB has a negative height; the extents need its size alone.
  const int height = std::abs(layout.header.biHeight);
  HDC recording = CreateMetaFile(nullptr);
  if (recording == nullptr) return nullptr;
  // The mapping mode comes first because window extents are ignored in the default MM_TEXT. No
  // viewport is recorded, so the player of the picture chooses its size.
  SetMapMode(recording, MM_ANISOTROPIC);
  SetWindowOrgEx(recording, 0, 0, nullptr);
  SetWindowExtEx(recording, width, height, nullptr);
  StretchDIBits(recording, 0, 0, width, height, 0, 0, width, height, header + bitsAt,
                reinterpret_cast<const BITMAPINFO*>(header), DIB_RGB_COLORS, SRCCOPY);
  HMETAFILE metafile = CloseMetaFile(recording);
  if (metafile == nullptr) return nullptr;
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, sizeof(METAFILEPICT));
  auto* picture = block != nullptr ? static_cast<METAFILEPICT*>(GlobalLock(block)) : nullptr;
  if (picture == nullptr) {
    if (block != nullptr) GlobalFree(block);
    // The metafile is not yet tied to a block, so it needs its own deletion.
    DeleteMetaFile(metafile);
    return nullptr;
  }
  // ConvertRectUnits works on four values, so the size is padded with zeros. At 96 pixels per
  // inch, 192 by 96 becomes 5080 by 2540.
  int32_t extents[4] = {width, height, 0, 0};
  ConvertRectUnits(extents, false);
  picture->mm = MM_ANISOTROPIC;
  picture->xExt = extents[0];
  picture->yExt = extents[1];
  picture->hMF = metafile;
  GlobalUnlock(block);
  return block;
}

void ConvertRectUnits(int32_t* values, bool toPixels) {
  if (values == nullptr) return;
  HDC screen = GetDC(nullptr);
  const int perInch[2] = {GetDeviceCaps(screen, LOGPIXELSX), GetDeviceCaps(screen, LOGPIXELSY)};
  ReleaseDC(nullptr, screen);
  for (int i = 0; i < 4; ++i) {
    // Even positions are horizontal and odd ones vertical.
    const int logical = perInch[i % 2];
    values[i] = toPixels ? Scale(logical, values[i], kHimetricPerInch) : Scale(values[i], kHimetricPerInch, logical);
  }
}
