/*
 * Counts the users of one module file, so that it is open from the first Open to the matching last
 * Close. Without a file object the counting still works, but no resources or entries are found.
 */
#include "plugins/modules/PlugInFile.h"

#include "toolbox/FileObject.h"
#include "toolbox/ResourceManager.h"

PlugInFile::PlugInFile(std::unique_ptr<TFileObject> file, uint32_t lastWrite, PlugInFileSpec spec)
    : file_(std::move(file)), spec_(std::move(spec)), lastWrite_(lastWrite) {}

PlugInFile::~PlugInFile() {
  if (file_ != nullptr && openCount_ > 0) file_->CloseFileReportingFirstError();
}

void PlugInFile::Open() {
  if (openCount_ == 0 && file_ != nullptr) {
    TSavedResourceModule saved;
    FailIfErrorCode(file_->Open());
    resourceRef_ = file_->ResourceReference();
  }
  // Counted last: if opening raises, the count stays 0 and the next call tries again.
  ++openCount_;
}

void PlugInFile::Close() {
  if (openCount_ <= 0) return;
  if (--openCount_ == 0 && file_ != nullptr) {
    file_->CloseFileReportingFirstError();
    resourceRef_ = 0;
    lastWrite_ = file_->GetDates();
  }
}

int16_t PlugInFile::ResourceModule() const {
  return file_ != nullptr && resourceRef_ > 0 ? resourceRef_ : kNoResourceSide;
}

FARPROC PlugInFile::GetEntryPoint(const char* name) const {
  return file_ != nullptr && openCount_ > 0 ? file_->GetEntryPoint(name) : nullptr;
}
