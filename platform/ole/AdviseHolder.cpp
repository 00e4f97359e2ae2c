/*
 * Keeps lists of advise sinks and passes data changes, renames, saves and closes on to them. Both
 * holders store their sinks in a Connections list, which numbers the entries and owns a reference
 * to each sink. Notifications walk a snapshot of that list with references of its own, so a sink
 * may advise or unadvise from inside its callback. Enumerators likewise work on a copy and do not
 * see later changes.
 */
#include "platform/ole/AdviseHolder.h"

#include <new>
#include <vector>

namespace {

// Walks a private copy of the connections, holding one reference per sink from construction to
// destruction.
class ConnectionEnumerator final : public IEnumSTATDATA {
 public:
  explicit ConnectionEnumerator(std::vector<STATDATA> connections) : connections_(std::move(connections)) {
    for (STATDATA& c : connections_) c.pAdvSink->AddRef();
  }

  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IEnumSTATDATA) {
      *object = static_cast<IEnumSTATDATA*>(this);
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
  HRESULT Next(ULONG count, STATDATA* connections, ULONG* fetched) override {
    if (fetched != nullptr) *fetched = 0;
    // Without a place for the number fetched, only a request for one entry is allowed, since the
    // result code alone then tells whether it was filled.
    if (connections == nullptr || (fetched == nullptr && count != 1)) return E_POINTER;
    ULONG n = 0;
    while (n < count && position_ < connections_.size()) {
      connections[n] = connections_[position_++];
      // The caller gets a reference of its own with each entry and has to release it.
      connections[n].pAdvSink->AddRef();
      ++n;
    }
    if (fetched != nullptr) *fetched = n;
    // Fewer entries than asked for is still a success: with three connections and position 2,
    // asking for five fills one and answers S_FALSE.
    return n == count ? S_OK : S_FALSE;
  }
  HRESULT Skip(ULONG count) override {
    // The position never passes the size, so the subtraction cannot wrap, whereas adding a large
    // count to the position might. From position 1 of 3, Skip(2) gives S_OK and Skip(3) gives
    // S_FALSE; both stop at 3.
    if (connections_.size() - position_ < count) {
      position_ = connections_.size();
      return S_FALSE;
    }
    position_ += count;
    return S_OK;
  }
  HRESULT Reset() override {
    position_ = 0;
    return S_OK;
  }
  HRESULT Clone(IEnumSTATDATA** copy) override {
    if (copy == nullptr) return E_POINTER;
    // The constructor takes the clone's own sink references, so only the position is left to carry
    // over.
    auto* clone = new (std::nothrow) ConnectionEnumerator(connections_);
    *copy = clone;
    if (clone == nullptr) return E_OUTOFMEMORY;
    clone->position_ = position_;
    return S_OK;
  }

 private:
  // Private, so that the object can end only through Release.
  ~ConnectionEnumerator() override {
    for (STATDATA& c : connections_) c.pAdvSink->Release();
  }

  // The first reference belongs to whoever created the object; no AddRef follows the creation.
  ULONG references_ = 1;
  std::vector<STATDATA> connections_;
  size_t position_ = 0;
};

// The sinks of a holder, with a reference each.
class Connections {
 public:
  ~Connections() {
    for (STATDATA& c : list_) c.pAdvSink->Release();
  }

  // The connection number is required, as it is the only key by which Remove finds the entry
  // again.
  HRESULT Add(const FORMATETC* format, DWORD flags, IAdviseSink* sink, DWORD* connection) {
    if (connection != nullptr) *connection = 0;
    if (sink == nullptr || connection == nullptr) return E_INVALIDARG;
    STATDATA entry;
    if (format != nullptr) entry.formatetc = *format;
    // The target device is the caller's memory and may be gone after the call, so the list keeps
    // no pointer to it.
    entry.formatetc.ptd = nullptr;
    entry.advf = flags;
    entry.pAdvSink = sink;
    entry.dwConnection = next_++;
    list_.push_back(entry);
    // Taken once the entry is in the list, so that a push_back that throws leaves no reference
    // behind.
    sink->AddRef();
    *connection = entry.dwConnection;
    return S_OK;
  }

  HRESULT Remove(DWORD connection) {
    for (auto it = list_.begin(); it != list_.end(); ++it) {
      if (it->dwConnection != connection) continue;
      // The sink is copied out because erasing ends the iterator. Release comes last: it may
      // destroy the sink, and code run by that finds the list already without the entry.
      IAdviseSink* sink = it->pAdvSink;
      list_.erase(it);
      sink->Release();
      return S_OK;
    }
    return OLE_E_NOCONNECTION;
  }

  HRESULT Enumerate(IEnumSTATDATA** connections) const {
    if (connections == nullptr) return E_POINTER;
    *connections = new (std::nothrow) ConnectionEnumerator(list_);
    return *connections != nullptr ? S_OK : E_OUTOFMEMORY;
  }

  // A copy to walk while sinks may advise and unadvise (each sink held).
  std::vector<STATDATA> Snapshot() const {
    std::vector<STATDATA> copy = list_;
    for (STATDATA& c : copy) c.pAdvSink->AddRef();
    return copy;
  }
  static void ReleaseSnapshot(std::vector<STATDATA>& copy) {
    for (STATDATA& c : copy) c.pAdvSink->Release();
  }

 private:
  std::vector<STATDATA> list_;
  // Numbers start at 1 because Add reports 0 when it fails.
  DWORD next_ = 1;
};

// Reference counting shared by the two holders. The destructor is virtual through the interface,
// so deleting here also destroys the derived holder's Connections, which releases the sinks.
template <class Interface>
class RefCounted : public Interface {
 public:
  ULONG AddRef() override { return ++references_; }
  ULONG Release() override {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

 protected:
  ~RefCounted() override = default;

 private:
  ULONG references_ = 1;
};

void SendData(IDataObject* data, const STATDATA& connection, bool withData) {
  FORMATETC format = connection.formatetc;
  STGMEDIUM medium;
  // A failed GetData may leave the medium half filled; it is reset so that neither the sink nor
  // ReleaseStgMedium sees that state. The sink is notified all the same.
  if (withData && data != nullptr && FAILED(data->GetData(&format, &medium))) medium = STGMEDIUM{};
  connection.pAdvSink->OnDataChange(&format, &medium);
  // The medium is released here after the callback, so it is lent to the sink only for the length
  // of the call.
  ReleaseStgMedium(&medium);
}

class DataAdviseHolder final : public RefCounted<IDataAdviseHolder> {
 public:
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IDataAdviseHolder) {
      *object = static_cast<IDataAdviseHolder*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  HRESULT Advise(IDataObject* data, const FORMATETC* format, DWORD flags, IAdviseSink* sink,
                 DWORD* connection) override {
    const HRESULT added = connections_.Add(format, flags, sink, connection);
    if (FAILED(added) || (flags & ADVF_PRIMEFIRST) == 0) return added;
    // A separate entry is sent rather than the stored one, since the sink may change the list
    // during the call. It has the caller's format with its target device, still valid at this
    // point.
    STATDATA first;
    if (format != nullptr) first.formatetc = *format;
    first.advf = flags;
    first.pAdvSink = sink;
    first.dwConnection = *connection;
    // Keeps the sink alive through the callback even if it unadvises itself there.
    sink->AddRef();
    SendData(data, first, (flags & ADVF_NODATA) == 0);
    sink->Release();
    // With both flags the connection is already gone when Advise returns, and a later Unadvise of
    // its number answers OLE_E_NOCONNECTION.
    if ((flags & ADVF_ONLYONCE) != 0) connections_.Remove(first.dwConnection);
    return S_OK;
  }
  HRESULT Unadvise(DWORD connection) override { return connections_.Remove(connection); }
  HRESULT EnumAdvise(IEnumSTATDATA** connections) override { return connections_.Enumerate(connections); }
  HRESULT SendOnDataChange(IDataObject* data, DWORD, DWORD flags) override {
    std::vector<STATDATA> sinks = connections_.Snapshot();
    for (const STATDATA& c : sinks) {
      // A connection with ADVF_NODATA gets data only if it also has ADVF_DATAONSTOP and this call
      // passes that flag, as for a last notification.
      const bool withData = (c.advf & ADVF_NODATA) == 0 ||
                            ((c.advf & ADVF_DATAONSTOP) != 0 && (flags & ADVF_DATAONSTOP) != 0);
      SendData(data, c, withData);
      // The result is ignored because the sink may have removed the connection itself during the
      // callback.
      if ((c.advf & ADVF_ONLYONCE) != 0) connections_.Remove(c.dwConnection);
    }
    Connections::ReleaseSnapshot(sinks);
    return S_OK;
  }

 private:
  Connections connections_;
};

class OleAdviseHolder final : public RefCounted<IOleAdviseHolder> {
 public:
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IOleAdviseHolder) {
      *object = static_cast<IOleAdviseHolder*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  HRESULT Advise(IAdviseSink* sink, DWORD* connection) override {
    // These events carry no data, so the entry is stored without a format or flags.
    return connections_.Add(nullptr, 0, sink, connection);
  }
  HRESULT Unadvise(DWORD connection) override { return connections_.Remove(connection); }
  HRESULT EnumAdvise(IEnumSTATDATA** connections) override { return connections_.Enumerate(connections); }
  HRESULT SendOnRename(IMoniker* moniker) override {
    return Each([&](IAdviseSink* sink) { sink->OnRename(moniker); });
  }
  HRESULT SendOnSave() override {
    return Each([](IAdviseSink* sink) { sink->OnSave(); });
  }
  HRESULT SendOnClose() override {
    return Each([](IAdviseSink* sink) { sink->OnClose(); });
  }

 private:
  // Calls the sinks in the order they were added. One that is unadvised during the walk still gets
  // this event, because the snapshot holds it.
  template <class Call>
  HRESULT Each(Call call) {
    std::vector<STATDATA> sinks = connections_.Snapshot();
    for (const STATDATA& c : sinks) call(c.pAdvSink);
    Connections::ReleaseSnapshot(sinks);
    return S_OK;
  }

  Connections connections_;
};

}  // namespace

// The holder's initial reference passes to the caller; when memory runs out the caller's pointer
// is set to null.
HRESULT CreateDataAdviseHolder(IDataAdviseHolder** holder) {
  if (holder == nullptr) return E_POINTER;
  *holder = new (std::nothrow) DataAdviseHolder;
  return *holder != nullptr ? S_OK : E_OUTOFMEMORY;
}

HRESULT CreateOleAdviseHolder(IOleAdviseHolder** holder) {
  if (holder == nullptr) return E_POINTER;
  *holder = new (std::nothrow) OleAdviseHolder;
  return *holder != nullptr ? S_OK : E_OUTOFMEMORY;
}
