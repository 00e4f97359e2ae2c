#pragma once
// The enumerator of a data object's format table (IEnumFORMATETC): a copy of
// the table and a position. Each reference to the enumerator also holds its
// owner (the data object's controlling unknown).
#include <cstddef>
#include <vector>

#include "platform/ole/DataObject.h"

class CEnumFormatEtc final : public IEnumFORMATETC {
 public:
  // Copies the entries; the owner (may be null) gets a reference for every
  // reference the enumerator gets. Starts with no references.
  CEnumFormatEtc(IUnknown* owner, size_t count, const FORMATETC* entries);

  HRESULT QueryInterface(REFIID iid, void** object) override;
  ULONG AddRef() override;
  ULONG Release() override;
  // Fetched may be null only when one entry is asked for.
  HRESULT Next(ULONG count, FORMATETC* formats, ULONG* fetched) override;
  // S_FALSE (the position unchanged) when fewer than count entries remain.
  HRESULT Skip(ULONG count) override;
  HRESULT Reset() override;
  HRESULT Clone(IEnumFORMATETC** copy) override;

  size_t Position() const { return position_; }

 private:
  ~CEnumFormatEtc() override = default;

  ULONG references_ = 0;
  IUnknown* owner_;
  size_t position_ = 0;
  std::vector<FORMATETC> entries_;
};
