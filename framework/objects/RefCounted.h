#pragma once
// Reference-counted objects and the references that hold them. A reference
// adds to the count when it takes an object and subtracts when it lets go;
// the object frees itself when the count reaches zero. References are scoped
// objects: one made in a block that a failure leaves lets its object go as the
// failure passes.
#include <cstdint>

#include "framework/objects/RootObject.h"

class TRefCounted : public TBaseObject {
 public:
  TRefCounted() = default;
  // Reference-counted objects cannot be cloned: raises -108.
  TBaseObject* Clone() const override;
  int32_t& RefCount() { return refCount_; }

 private:
  int32_t refCount_ = 0;
};

// A reference to any class that keeps a count through RefCount() and frees
// itself through Free().
template <class T>
class TRef {
 public:
  TRef() = default;                                  // empty
  explicit TRef(T* object) : object_(object) { Take(object_); }  // from an object
  TRef(const TRef& other) : object_(other.object_) { Take(object_); }  // copy
  TRef(TRef&& other) noexcept : object_(other.object_) { other.object_ = nullptr; }
  ~TRef() { Release(); }

  TRef& operator=(const TRef& other) {
    Assign(other);
    return *this;
  }
  TRef& operator=(TRef&& other) noexcept {
    if (this != &other) {
      LetGo(object_);
      object_ = other.object_;
      other.object_ = nullptr;
    }
    return *this;
  }

  // Takes the other's object first, then lets the old one go, so assigning a
  // reference to itself keeps the count.
  void Assign(const TRef& other) {
    T* incoming = other.object_;
    Take(incoming);
    LetGo(object_);
    object_ = incoming;
  }
  void Assign(T* object) {
    Take(object);
    LetGo(object_);
    object_ = object;
  }
  // Lets the object go; the reference stays usable.
  void Clear() {
    T* old = object_;
    object_ = nullptr;
    LetGo(old);
  }
  void Release() { Clear(); }

  T* Get() const { return object_; }
  T* operator->() const { return object_; }
  T& operator*() const { return *object_; }
  explicit operator bool() const { return object_ != nullptr; }

 private:
  static void Take(T* object) {
    if (object != nullptr) ++object->RefCount();
  }
  // An object is freed when a decrement leaves its count at 0 or below.
  static void LetGo(T* object) {
    if (object != nullptr && --object->RefCount() <= 0) object->Free();
  }

  T* object_ = nullptr;
};

using RefCountedRef = TRef<TRefCounted>;
