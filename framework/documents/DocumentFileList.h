#pragma once
// A list of file objects handed from the open dialog to the application's
// OpenFiles; it owns the file objects it still holds.
#include <cstdint>
#include <vector>

#include "framework/objects/RootObject.h"

class TFileObject;

class TFileObjectList : public TBaseObject {
 public:
  TFileObjectList() = default;
  ~TFileObjectList() override;

  void Append(TFileObject* file);
  int32_t Count() const { return int32_t(files_.size()); }
  // 1-based; null outside the list.
  TFileObject* At(int32_t index) const;
  // The first file object, removed from the list: the caller owns it.
  TFileObject* TakeFirst();

 private:
  std::vector<TFileObject*> files_;
};
