#pragma once
// IDataObject of the server object: the container's presentation cache gets
// a DIB or a metafile picture of the served document (rendered anew for
// each request), and the whole object in storage on request ("Embed
// Source").
#include <cstdint>

#include "platform/ole/DataObject.h"
#include "appframe/ServerObject.h"

class TBaseDocument;

class CImpIDataObjectEmbedded final : public CServerInterface<IDataObject> {
 public:
  explicit CImpIDataObjectEmbedded(CLumicrafter* owner);

  HRESULT GetData(const FORMATETC* format, STGMEDIUM* medium) override;
  HRESULT GetDataHere(const FORMATETC* format, STGMEDIUM* medium) override;
  HRESULT QueryGetData(const FORMATETC* format) override;
  HRESULT GetCanonicalFormatEtc(const FORMATETC* format, FORMATETC* canonical) override;
  HRESULT SetData(const FORMATETC* format, STGMEDIUM* medium, BOOL release) override;
  HRESULT EnumFormatEtc(DWORD direction, IEnumFORMATETC** formats) override;
  HRESULT DAdvise(const FORMATETC* format, DWORD flags, IAdviseSink* sink, DWORD* connection) override;
  HRESULT DUnadvise(DWORD connection) override;
  HRESULT EnumDAdvise(IEnumSTATDATA** connections) override;

  CLIPFORMAT EmbeddedObjectFormat() const { return embeddedObject_; }
  CLIPFORMAT EmbedSourceFormat() const { return embedSource_; }

 private:
  CLIPFORMAT embeddedObject_ = 0;
  CLIPFORMAT embedSource_ = 0;
};

// The document flattened into a DIB and handed to its server object's data
// object (SetData of CF_DIB); false when that cannot be done.
bool RenderEmbeddedDocumentDib(TBaseDocument* document);
// A metafile picture (global block) that draws the DIB at its size: the
// extents in HIMETRIC at the screen's resolution. Null when it cannot be
// made (no DIB, a DIB this system does not read, no memory).
HANDLE MakeMetafilePictFromDib(HANDLE dib);
// Four values (x, y, x, y) between screen pixels and HIMETRIC (0.01 mm) at
// the screen's horizontal and vertical resolutions. Null does nothing.
void ConvertRectUnits(int32_t* values, bool toPixels);
