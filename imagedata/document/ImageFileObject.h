#pragma once
// The image document's file object: a file object that can be told to keep
// its file while the save dialog runs (a delete asked meanwhile does
// nothing), and whose resource side opens without disturbing the program's
// current resource module.
#include <memory>

#include "toolbox/FileObject.h"

class TImageFileObject : public TFileObject {
 public:
  ErrorCode Delete() override;
  ErrorCode OpenResourceModule() override;

  bool Keep() const { return keep_; }
  void SetKeep(bool keep) { keep_ = keep; }

 private:
  bool keep_ = false;
};

// A file object for picture files of the program's own kind: type '8RUZ',
// creator 'VXUT', read-only, data side only.
std::unique_ptr<TImageFileObject> NewImageFileObject();
