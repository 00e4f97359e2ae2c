#include "formats/NativeFormat.h"

#include "toolbox/Failure.h"

namespace {

constexpr int16_t kProductNameIndex = 1;
constexpr int16_t kProfessionalNameIndex = 2;

}  // namespace

TNativeFormat::TNativeFormat(Kind kind) : kind_(kind) {
  SetFileType(kNativeFileType);
  SetResourcesInline(true);
  SetWritesGrayRange(true);
  SetNameIndex(kind == Kind::kProduct ? kProductNameIndex : kProfessionalNameIndex);
}

bool TNativeFormat::AcceptsTypeAndCreator(FourCharCode type, FourCharCode) const {
  return type == kNativeFileType || type == kMultiPartFileType;
}

TFileExtension TNativeFormat::GetExtension(int16_t) const {
  return TFileExtension(kind_ == Kind::kProduct ? "KQD" : "TGD");
}

bool TNativeFormat::CanWriteDocument(TBaseDocument*, bool) { return true; }

void TNativeFormat::PrepareWrite(TFileObject* file, int16_t saveKind, bool& flag) {
  TFileFormat::PrepareWrite(file, saveKind, flag);
  SetFileType(kNativeFileType);
}

std::unique_ptr<TFileFormat> TNativeFormat::NewInstance() const {
  return std::make_unique<TNativeFormat>(kind_);
}

// The layered image document the native files carry is not part of the
// program yet: reading and writing them is not available.
void TNativeFormat::Read() { FailUnimplemented(); }
void TNativeFormat::ReadHeaderAndResources() { FailUnimplemented(); }
void TNativeFormat::ReadFromStream(TStreamBase&) { FailUnimplemented(); }
void TNativeFormat::Write() { FailUnimplemented(); }
void TNativeFormat::WriteToStream(TStreamBase&) { FailUnimplemented(); }
