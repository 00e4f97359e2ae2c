#pragma once
// Uniform data transfer: what the clipboard, drag and drop and an embedded
// object's container exchange. A FORMATETC names a format, its aspect and
// the kinds of medium asked for; a STGMEDIUM carries the data (a global
// block, a bitmap or palette, a metafile picture, a stream or a storage);
// IDataObject hands them out and tells advise sinks when they change.
#include <cstdint>

#include "platform/ole/Storage.h"

// Aspects.
constexpr DWORD DVASPECT_CONTENT = 1;
constexpr DWORD DVASPECT_THUMBNAIL = 2;
constexpr DWORD DVASPECT_ICON = 4;
constexpr DWORD DVASPECT_DOCPRINT = 8;
// Kinds of medium (bits).
constexpr DWORD TYMED_NULL = 0;
constexpr DWORD TYMED_HGLOBAL = 1;
constexpr DWORD TYMED_FILE = 2;
constexpr DWORD TYMED_ISTREAM = 4;
constexpr DWORD TYMED_ISTORAGE = 8;
constexpr DWORD TYMED_GDI = 16;
constexpr DWORD TYMED_MFPICT = 32;
constexpr DWORD TYMED_ENHMF = 64;
// Directions of EnumFormatEtc.
constexpr DWORD DATADIR_GET = 1;
constexpr DWORD DATADIR_SET = 2;
// Advise flags.
constexpr DWORD ADVF_NODATA = 1;
constexpr DWORD ADVF_PRIMEFIRST = 2;
constexpr DWORD ADVF_ONLYONCE = 4;
constexpr DWORD ADVF_DATAONSTOP = 64;
constexpr DWORD ADVFCACHE_NOHANDLER = 8;
constexpr DWORD ADVFCACHE_FORCEBUILTIN = 16;
constexpr DWORD ADVFCACHE_ONSAVE = 32;

// Results.
constexpr HRESULT OLE_E_ADVISENOTSUPPORTED = int32_t(0x80040003);
constexpr HRESULT OLE_E_NOCONNECTION = int32_t(0x80040004);
constexpr HRESULT DV_E_FORMATETC = int32_t(0x80040064);
constexpr HRESULT DV_E_LINDEX = int32_t(0x80040068);
constexpr HRESULT DV_E_TYMED = int32_t(0x80040069);
constexpr HRESULT DV_E_DVASPECT = int32_t(0x8004006B);
constexpr HRESULT DATA_S_SAMEFORMATETC = 0x00040130;

// A target device (a printer a rendering is meant for); the formats of this
// program name none.
struct DVTARGETDEVICE {
  DWORD tdSize = 0;
  WORD tdDriverNameOffset = 0;
  WORD tdDeviceNameOffset = 0;
  WORD tdPortNameOffset = 0;
  WORD tdExtDevmodeOffset = 0;
  BYTE tdData[1] = {};
};

struct FORMATETC {
  CLIPFORMAT cfFormat = 0;
  DVTARGETDEVICE* ptd = nullptr;
  DWORD dwAspect = DVASPECT_CONTENT;
  LONG lindex = -1;
  DWORD tymed = 0;
};

// The data of one medium: `handle` is the global block (TYMED_HGLOBAL and
// TYMED_MFPICT, whose block holds a METAFILEPICT), the bitmap or palette
// (TYMED_GDI) or the file name (TYMED_FILE); pstm and pstg the stream and
// storage. With pUnkForRelease set, the data stays that object's and
// ReleaseStgMedium releases the object instead.
struct STGMEDIUM {
  DWORD tymed = TYMED_NULL;
  union {
    void* handle = nullptr;
    IStream* pstm;
    IStorage* pstg;
    LPOLESTR lpszFileName;
  };
  IUnknown* pUnkForRelease = nullptr;
};

// Frees the medium's data as its kind asks (or releases pUnkForRelease) and
// empties it.
void ReleaseStgMedium(STGMEDIUM* medium);

class IEnumFORMATETC : public IUnknown {
 public:
  virtual HRESULT Next(ULONG count, FORMATETC* formats, ULONG* fetched) = 0;
  virtual HRESULT Skip(ULONG count) = 0;
  virtual HRESULT Reset() = 0;
  virtual HRESULT Clone(IEnumFORMATETC** copy) = 0;
};

class IMoniker;
class IDataObject;
class IAdviseSink;

// One advise connection.
struct STATDATA {
  FORMATETC formatetc;
  DWORD advf = 0;
  IAdviseSink* pAdvSink = nullptr;
  DWORD dwConnection = 0;
};

class IEnumSTATDATA : public IUnknown {
 public:
  // Each connection's sink comes with a reference for the caller.
  virtual HRESULT Next(ULONG count, STATDATA* connections, ULONG* fetched) = 0;
  virtual HRESULT Skip(ULONG count) = 0;
  virtual HRESULT Reset() = 0;
  virtual HRESULT Clone(IEnumSTATDATA** copy) = 0;
};

// What a container hears of an object.
class IAdviseSink : public IUnknown {
 public:
  virtual void OnDataChange(FORMATETC* format, STGMEDIUM* medium) = 0;
  virtual void OnViewChange(DWORD aspect, LONG index) = 0;
  virtual void OnRename(IMoniker* moniker) = 0;
  virtual void OnSave() = 0;
  virtual void OnClose() = 0;
};

class IDataObject : public IUnknown {
 public:
  virtual HRESULT GetData(const FORMATETC* format, STGMEDIUM* medium) = 0;
  // Renders into the medium the caller gave (a storage or stream).
  virtual HRESULT GetDataHere(const FORMATETC* format, STGMEDIUM* medium) = 0;
  virtual HRESULT QueryGetData(const FORMATETC* format) = 0;
  virtual HRESULT GetCanonicalFormatEtc(const FORMATETC* format, FORMATETC* canonical) = 0;
  // With release set the object owns the medium from then on.
  virtual HRESULT SetData(const FORMATETC* format, STGMEDIUM* medium, BOOL release) = 0;
  virtual HRESULT EnumFormatEtc(DWORD direction, IEnumFORMATETC** formats) = 0;
  virtual HRESULT DAdvise(const FORMATETC* format, DWORD flags, IAdviseSink* sink, DWORD* connection) = 0;
  virtual HRESULT DUnadvise(DWORD connection) = 0;
  virtual HRESULT EnumDAdvise(IEnumSTATDATA** connections) = 0;
};
