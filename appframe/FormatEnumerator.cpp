/*
 * Hands out a copied format table entry by entry, from a position that Next and Skip move forward.
 * It starts with no references, so whoever creates one must add the first, as Clone does, and each
 * reference is mirrored on the owner.
 */
#include "appframe/FormatEnumerator.h"

#include <new>

CEnumFormatEtc::CEnumFormatEtc(IUnknown* owner, size_t count, const FORMATETC* entries) : owner_(owner) {
  // Without room for the copy the enumerator has no entries.
  try {
    if (entries != nullptr) entries_.assign(entries, entries + count);
  } catch (const std::bad_alloc&) {
    entries_.clear();
  }
}

HRESULT CEnumFormatEtc::QueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  if (iid == IID_IUnknown || iid == IID_IEnumFORMATETC) {
    *object = static_cast<IEnumFORMATETC*>(this);
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

ULONG CEnumFormatEtc::AddRef() {
  if (owner_ != nullptr) owner_->AddRef();
  return ++references_;
}

ULONG CEnumFormatEtc::Release() {
  // Read before the delete, since members are gone after it; the owner is released last and so
  // outlives the enumerator.
  IUnknown* owner = owner_;
  const ULONG left = --references_;
  if (left == 0) delete this;
  if (owner != nullptr) owner->Release();
  return left;
}

HRESULT CEnumFormatEtc::Next(ULONG count, FORMATETC* formats, ULONG* fetched) {
  if (entries_.empty()) return S_FALSE;
  if (fetched != nullptr)
    *fetched = 0;
  else if (count != 1)
    return E_POINTER;
  if (formats == nullptr || position_ >= entries_.size()) return S_FALSE;
  ULONG copied = 0;
  while (copied < count && position_ < entries_.size()) formats[copied++] = entries_[position_++];
  if (fetched != nullptr) *fetched = copied;
  // Asking for 5 with 3 left copies 3 and answers S_FALSE.
  return copied == count ? S_OK : S_FALSE;
}

HRESULT CEnumFormatEtc::Skip(ULONG count) {
  // The position never passes the size, so the subtraction cannot wrap, and a huge count cannot
  // overflow as a sum could.
  if (entries_.empty() || entries_.size() - position_ < count) return S_FALSE;
  position_ += count;
  return S_OK;
}

HRESULT CEnumFormatEtc::Reset() {
  position_ = 0;
  return S_OK;
}

HRESULT CEnumFormatEtc::Clone(IEnumFORMATETC** copy) {
  if (copy == nullptr) return E_POINTER;
  *copy = nullptr;
  auto* clone = new (std::nothrow) CEnumFormatEtc(owner_, entries_.size(), entries_.data());
  if (clone == nullptr) return E_OUTOFMEMORY;
  clone->position_ = position_;
  clone->AddRef();
  *copy = clone;
  return S_OK;
}
