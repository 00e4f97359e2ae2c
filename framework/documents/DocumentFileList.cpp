/*
 * Keeps file objects in arrival order; whatever TakeFirst has not handed out is deleted with the
 * list.
 */
#include "framework/documents/DocumentFileList.h"

#include "toolbox/FileObject.h"

TFileObjectList::~TFileObjectList() {
  for (TFileObject* file : files_) delete file;
}

// Null is dropped, so null from TakeFirst can only mean empty.
void TFileObjectList::Append(TFileObject* file) {
  if (file != nullptr) files_.push_back(file);
}

TFileObject* TFileObjectList::At(int32_t index) const {
  return index >= 1 && index <= Count() ? files_[size_t(index - 1)] : nullptr;
}

TFileObject* TFileObjectList::TakeFirst() {
  if (files_.empty()) return nullptr;
  TFileObject* file = files_.front();
  files_.erase(files_.begin());
  return file;
}
