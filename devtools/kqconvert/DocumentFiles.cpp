/*
 * Opening settles the format before the document exists, because both the file object and the
 * document are set up from the format's index. Saving reduces the document only as far as its
 * format demands, then goes through the document's file handler with the shared save chooser
 * replaced for that one call. The holder ends a document through Free, not a plain delete.
 */
#include "devtools/kqconvert/DocumentFiles.h"

#include "formats/FileFormatRegistry.h"
#include "framework/documents/Document.h"
#include "framework/documents/DocumentFileHandler.h"
#include "framework/documents/DocumentServices.h"
#include "framework/documents/FileFormatServices.h"
#include "imagedata/document/DocumentFormat.h"
#include "imagedata/document/ImageDocument.h"
#include "imagedata/document/ImageDocumentHooks.h"
#include "toolbox/Failure.h"
#include "toolbox/FileObject.h"
#include "toolbox/RecentFiles.h"

namespace {

constexpr FourCharCode kOpenedFileType = 0x00202020;  // a zero byte and three blanks

}  // namespace

void ImageDocumentDeleter::operator()(TImageDocument* document) const { document->Free(); }

ImageDocumentHolder OpenDocumentFile(const std::string& path) {
  const FileFormatResult named = IdentifyFileFormat(path);
  FailIfErrorCode(named.error);
  auto file = NewOpenFileObject(kOpenedFileType, 0, true, kResourceUnused, false, false);
  file->SetName(path);
  // What the contents say outranks the name: if the name gives 3 and the contents 5, 5 is used; a
  // negative answer falls back to 3.
  const int16_t byContents = IdentifyOpenFileFormat(*file);
  const int16_t format = byContents >= 0 ? byContents : named.formatIndex;
  file->SetThunkFile(FileFormatUses16BitFile(format));
  ImageDocumentHolder document(static_cast<TImageDocument*>(NewImageDocument(file.release(), format)));
  document->ReadDocument(0);
  return document;
}

int16_t WritingFormatForExtension(TImageDocument& document, const std::string& extension) {
  TFileFormatRegistry* registry = GetFileFormatRegistry();
  if (registry == nullptr || extension.empty()) return -1;
  for (int16_t i = 0; i < registry->Count(); ++i) {
    TFileFormat* format = registry->Get(i);
    // The looser test (false) also admits formats that need the document reduced first;
    // SaveDocumentFile asks the strict one (true) and does the reducing.
    if (format != nullptr && format->CanWrite() && format->HasExtension(TFileExtension(extension)) &&
        format->CanWriteDocument(&document, false))
      return i;
  }
  return -1;
}

bool SaveDocumentFile(TImageDocument& document, const std::string& path, int16_t index) {
  TFileFormat* registered = GetFileFormat(index);
  if (registered == nullptr) return false;
  // The strict test is repeated after each step, so extra channels go only if flattening was not
  // enough. The steps change the caller's document, even when the answer is then false.
  if (!registered->CanWriteDocument(&document, true) && !document.IsFlat()) document.EnterFlatMode();
  if (!registered->CanWriteDocument(&document, true)) document.SetColorOnly();
  if (!registered->CanWriteDocument(&document, true)) return false;
  // The document's own format becomes the one to write, and the path the
  // file to write; should the handler ask for a name all the same, the
  // answer is the same.
  document.SetOwnFormat(DuplicateRegisteredFormat(index));
  DocumentServices& services = GetDocumentServices();
  const auto chooser = services.chooseFileToSave;
  // This captures path and index by reference, so it must not outlive the call; Restore puts the
  // previous chooser back on every return below.
  services.chooseFileToSave = [&](TBaseDocument*, int16_t, std::string& chosen, int16_t& format) {
    chosen = path;
    format = index;
    return true;
  };
  struct Restore {
    DocumentServices& services;
    decltype(DocumentServices::chooseFileToSave) chooser;
    ~Restore() { services.chooseFileToSave = chooser; }
  } restore{services, chooser};
  document.GetFileHandler()->SaveToFile(kSaveCommand, false, false, true, &path);
  return true;
}
