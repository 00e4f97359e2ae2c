/*
 * Maps class names and four-character signatures to factory functions and makes objects through
 * them. Names live in one table; a signature entry holds just an index into it, so replacing the
 * factory of a name also changes what its signatures make. A name therefore has to be registered
 * before a signature is bound to it. Lookups answer null for an unknown class, while the creating
 * methods raise a failure.
 */
#include "framework/views/ClassRegistry.h"

#include <cstring>

#include "toolbox/Failure.h"

namespace {
constexpr size_t kNameTableGrowth = 16;
}

// Packs up to four leading bytes and, in the lowest byte, the length capped at 255: "abc" gives
// 0x61626303. Different names can share a key, so FindEntry still compares the text.
int32_t CObjectMakerMgr::KeyOfName(const char* name, int length) {
  uint32_t packed = 0;
  for (int i = 0; i < length && i < 4; ++i) packed = (packed << 8) | uint8_t(name[i]);
  return int32_t((packed << 8) | uint32_t(length > 255 ? 255 : length));
}

const CObjectMakerMgr::NameEntry* CObjectMakerMgr::FindEntry(const char* name, int length) const {
  const int32_t key = KeyOfName(name, length);
  for (const NameEntry& e : names_)
    if (e.key == key && std::strlen(e.name) == size_t(length) && std::memcmp(e.name, name, length) == 0)
      return &e;
  return nullptr;
}

int32_t CObjectMakerMgr::AddName(const char* className, int length, ObjectMaker maker, bool standIn) {
  if (names_.size() == names_.capacity()) names_.reserve(names_.size() + kNameTableGrowth);
  const int32_t key = KeyOfName(className, length);
  names_.push_back({key, className, maker, standIn});
  return key;
}

intptr_t CObjectMakerMgr::RegisterMaker(const char* className, ObjectMaker maker) {
  const int length = int(std::strlen(className));
  if (const NameEntry* existing = FindEntry(className, length)) {
    // The result is the kept factory's address here, but the name's key on the other paths.
    if (!existing->standIn) return reinterpret_cast<intptr_t>(existing->maker);
    // FindEntry answers a const pointer, so the entry is reached again by index. It is changed in
    // place, which keeps the indexes in signatures_ valid.
    auto& entry = names_[size_t(existing - names_.data())];
    entry.maker = maker;
    entry.standIn = false;
    return entry.key;
  }
  return AddName(className, length, maker, false);
}

void CObjectMakerMgr::RegisterStandIn(const char* className, ObjectMaker maker) {
  const int length = int(std::strlen(className));
  if (FindEntry(className, length) != nullptr) return;
  AddName(className, length, maker, true);
}

void CObjectMakerMgr::RegisterSignature(const CountedString& className, FourCharCode signature) {
  const NameEntry* named = FindEntry(className.Text(), className.Length());
  if (named == nullptr) RaiseFailure(kSignatureOfUnknownName, 0);
  // An index stays right when names_ grows and moves its entries; a pointer would not.
  const size_t index = size_t(named - names_.data());
  for (SignatureEntry& e : signatures_)
    if (e.signature == signature) {
      e.name = index;
      return;
    }
  signatures_.push_back({signature, index});
}

ObjectMaker CObjectMakerMgr::FindMakerByName(const char* className) const {
  const NameEntry* e = FindEntry(className, int(std::strlen(className)));
  return e != nullptr ? e->maker : nullptr;
}

ObjectMaker CObjectMakerMgr::FindMakerByCountedName(const CountedString& className) const {
  const NameEntry* e = FindEntry(className.Text(), className.Length());
  return e != nullptr ? e->maker : nullptr;
}

ObjectMaker CObjectMakerMgr::FindMakerBySignature(FourCharCode signature) const {
  for (const SignatureEntry& e : signatures_)
    if (e.signature == signature) return names_[e.name].maker;
  return nullptr;
}

TBaseObject* CObjectMakerMgr::CreateByName(const CountedString& className) const {
  ObjectMaker maker = FindMakerByCountedName(className);
  if (maker == nullptr) {
    // The text has to be set first, because raising the failure leaves this method.
    SetFailureContextText(className.ToString());
    RaiseFailure(kUnregisteredClassName, 0);
  }
  return maker();
}

TBaseObject* CObjectMakerMgr::CreateBySignature(FourCharCode signature) const {
  ObjectMaker maker = FindMakerBySignature(signature);
  if (maker == nullptr) RaiseFailure(kUnregisteredSignature, 0);
  return maker();
}

TBaseObject* CObjectMakerMgr::CreateObject(FourCharCode signature, const CountedString& className) const {
  return className.IsEmpty() ? CreateBySignature(signature) : CreateByName(className);
}

CObjectMakerMgr& GetObjectMakerMgr() {
  static CObjectMakerMgr registry;
  return registry;
}
