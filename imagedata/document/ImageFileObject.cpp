#include "imagedata/document/ImageFileObject.h"

#include "toolbox/ResourceManager.h"

ErrorCode TImageFileObject::Delete() { return keep_ ? ErrorCode(0) : TFileObject::Delete(); }

ErrorCode TImageFileObject::OpenResourceModule() {
  // Opening a picture's resource side must not leave it current, nor a
  // resource error behind for the next lookup.
  TSavedResourceModule saved;
  ClearResourceError();
  const ErrorCode error = TFileObject::OpenResourceModule();
  ClearResourceError();
  return error;
}

std::unique_ptr<TImageFileObject> NewImageFileObject() {
  auto file = std::make_unique<TImageFileObject>();
  file->Init(FourCC("8RUZ"), FourCC("VXUT"), true, kResourceUnused, false, false);
  file->SetPermissions(kPermissionRead, kPermissionRead);
  return file;
}
