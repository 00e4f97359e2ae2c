/*
 * Walks a private copy of a format list from a moving position. CreateFormatList moves the vector
 * in and starts at position 0; Next and Skip advance, Reset rewinds, and a clone gets its own list
 * and position, so the two then move independently.
 */
#include "platform/ole/FormatList.h"

#include <new>

namespace {

class FormatList final : public IEnumFORMATETC {
 public:
  FormatList(std::vector<FORMATETC> formats, size_t position) : formats_(std::move(formats)), position_(position) {}

  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IEnumFORMATETC) {
      *object = static_cast<IEnumFORMATETC*>(this);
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
  HRESULT Next(ULONG count, FORMATETC* formats, ULONG* fetched) override {
    if (fetched != nullptr) *fetched = 0;
    // Without fetched the caller learns the number only from the result, which is enough for a
    // count of one.
    if (fetched == nullptr && count != 1) return E_POINTER;
    if (formats == nullptr) return E_POINTER;
    ULONG n = 0;
    while (n < count && position_ < formats_.size()) formats[n++] = formats_[position_++];
    if (fetched != nullptr) *fetched = n;
    // With three formats and position 2, Next(2) copies one, sets fetched to 1 and returns
    // S_FALSE.
    return n == count ? S_OK : S_FALSE;
  }
  HRESULT Skip(ULONG count) override {
    // position_ never passes the size, so the subtraction cannot wrap.
    if (formats_.size() - position_ < count) {
      position_ = formats_.size();
      return S_FALSE;
    }
    position_ += count;
    return S_OK;
  }
  HRESULT Reset() override {
    position_ = 0;
    return S_OK;
  }
  HRESULT Clone(IEnumFORMATETC** copy) override {
    if (copy == nullptr) return E_POINTER;
    auto* made = new (std::nothrow) FormatList(formats_, position_);
    *copy = made;
    if (made == nullptr) return E_OUTOFMEMORY;
    made->AddRef();
    return S_OK;
  }

 private:
  ~FormatList() override = default;
  // Starts at zero: whoever creates a list must call AddRef before handing it out.
  ULONG references_ = 0;
  std::vector<FORMATETC> formats_;
  size_t position_ = 0;
};

}  // namespace

IEnumFORMATETC* CreateFormatList(std::vector<FORMATETC> formats) {
  auto* list = new (std::nothrow) FormatList(std::move(formats), 0);
  if (list != nullptr) list->AddRef();
  return list;
}
