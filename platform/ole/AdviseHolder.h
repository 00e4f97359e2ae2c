#pragma once
// Advise holders: the lists of sinks an object tells of its changes. The data
// advise holder sends OnDataChange with the data (unless a sink asked for
// none); the OLE advise holder sends OnRename, OnSave and OnClose.
// Connections are numbered from 1.
#include "platform/ole/DataObject.h"

class IDataAdviseHolder : public IUnknown {
 public:
  // ADVF_PRIMEFIRST sends the first OnDataChange at once.
  virtual HRESULT Advise(IDataObject* data, const FORMATETC* format, DWORD flags, IAdviseSink* sink,
                         DWORD* connection) = 0;
  // OLE_E_NOCONNECTION for a number it does not hold.
  virtual HRESULT Unadvise(DWORD connection) = 0;
  virtual HRESULT EnumAdvise(IEnumSTATDATA** connections) = 0;
  // Every sink gets OnDataChange: with the data object's GetData of its
  // format, or an empty medium when it asked for no data (unless it asked for
  // data at the stop and the flags tell the stop, ADVF_DATAONSTOP). A sink
  // that asked to hear once is then dropped.
  virtual HRESULT SendOnDataChange(IDataObject* data, DWORD reserved, DWORD flags) = 0;
};

class IOleAdviseHolder : public IUnknown {
 public:
  virtual HRESULT Advise(IAdviseSink* sink, DWORD* connection) = 0;
  virtual HRESULT Unadvise(DWORD connection) = 0;
  virtual HRESULT EnumAdvise(IEnumSTATDATA** connections) = 0;
  virtual HRESULT SendOnRename(IMoniker* moniker) = 0;
  virtual HRESULT SendOnSave() = 0;
  virtual HRESULT SendOnClose() = 0;
};

HRESULT CreateDataAdviseHolder(IDataAdviseHolder** holder);
HRESULT CreateOleAdviseHolder(IOleAdviseHolder** holder);
