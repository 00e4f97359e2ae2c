#pragma once
// The class registry: factories of framework, engine and guided-interface
// classes by class name and by four-character signature. View templates
// name the class of each view; the builder asks the registry for it.
//
// The first registration of a name wins, except over a stand-in: a class
// whose layer is not built yet is registered as a stand-in, and the real
// class registered later takes its place (also for the signatures bound to
// the name). The last registration of a signature wins. Registration
// happens at start-up, before any template is built; entries are never
// removed.
#include <cstdint>
#include <vector>

#include "framework/objects/RootObject.h"
#include "toolbox/CountedString.h"
#include "toolbox/ErrorCodes.h"
#include "toolbox/FourCharCode.h"

using ObjectMaker = TBaseObject* (*)();

constexpr ErrorCode kUnregisteredClassName = ErrorCode(45528);
constexpr ErrorCode kUnregisteredSignature = ErrorCode(45527);
constexpr ErrorCode kSignatureOfUnknownName = ErrorCode(0x8000);

class CObjectMakerMgr {
 public:
  // Registers a factory under a static class name (the text is not copied)
  // and answers the name's key; a name registered already keeps its factory,
  // which is answered instead.
  intptr_t RegisterMaker(const char* className, ObjectMaker maker);
  // Registers a stand-in factory under a name not registered yet (a name
  // registered already is left as it is); a later RegisterMaker replaces it.
  void RegisterStandIn(const char* className, ObjectMaker maker);
  // Binds a signature to the factory of a registered name (0x8000 when the
  // name is not registered).
  void RegisterSignature(const CountedString& className, FourCharCode signature);

  ObjectMaker FindMakerByName(const char* className) const;
  ObjectMaker FindMakerByCountedName(const CountedString& className) const;
  ObjectMaker FindMakerBySignature(FourCharCode signature) const;

  // A new object of the named class; 45528 for an unregistered name (the
  // name becomes the failure's message parameter).
  TBaseObject* CreateByName(const CountedString& className) const;
  // 45527 for an unregistered signature.
  TBaseObject* CreateBySignature(FourCharCode signature) const;
  // By name when the name is not empty, else by signature.
  TBaseObject* CreateObject(FourCharCode signature, const CountedString& className) const;

  // The key that speeds up the name search.
  static int32_t KeyOfName(const char* name, int length);

  int32_t NameCount() const { return int32_t(names_.size()); }

 private:
  struct NameEntry {
    int32_t key;
    const char* name;
    ObjectMaker maker;
    bool standIn;
  };
  struct SignatureEntry {
    FourCharCode signature;
    size_t name;  // index of the name entry whose factory it makes
  };
  const NameEntry* FindEntry(const char* name, int length) const;
  // Appends a name entry, the table growing by a fixed step; answers its key.
  int32_t AddName(const char* className, int length, ObjectMaker maker, bool standIn);

  std::vector<NameEntry> names_;
  std::vector<SignatureEntry> signatures_;
};

CObjectMakerMgr& GetObjectMakerMgr();

// Registers a class made with its default constructor.
template <class T>
intptr_t RegisterObjectClass(const char* className) {
  return GetObjectMakerMgr().RegisterMaker(className, [] { return static_cast<TBaseObject*>(new T); });
}
