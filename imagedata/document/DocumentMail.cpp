// Send Mail: the document is saved into "mail.tmp" in the Windows folder's
// TEMP folder, mailed as the attachment of a message whose recipients the
// user picked, and the temporary file is deleted again.
#include <memory>
#include <string>

#include "framework/documents/DocumentServices.h"
#include "imagedata/document/ImageDocument.h"
#include "imagedata/document/ImageFileHandler.h"
#include "platform/kernel/File.h"
#include "toolbox/Failure.h"
#include "toolbox/FileErrors.h"
#include "toolbox/FileObject.h"
#include "toolbox/Folder.h"

namespace {

constexpr int16_t kSystemVolume = -32768;
constexpr const char* kMailFileName = "mail.tmp";

// The Windows folder's TEMP folder, made when missing.
std::string MailFolder() {
  const SpecialFolder windows = FindSpecialFolder(kSystemVolume, FourCC("macs"));
  const std::string folder = GetFolderReferencePath(windows.folderRef) + "TEMP";
  if (!FolderExists(folder, false) && !CreateDirectory(folder.c_str(), nullptr))
    FailIfErrorCode(MapWin32ErrorToFileError(GetLastError()));
  return folder + "\\";
}

}  // namespace

void TImageDocument::SendMail() {
  const DocumentServices& services = GetDocumentServices();
  if (!services.mailAvailable || !services.mailAvailable()) return;
  std::unique_ptr<DocumentMailMessage> message = services.newMailMessage ? services.newMailMessage() : nullptr;
  if (message == nullptr) RaiseFailure(kMemFullErr, 0);
  const std::string path = MailFolder() + kMailFileName;
  auto* handler = static_cast<TImageFileHandler*>(GetFileHandler());
  handler->SaveToFile(kSendMailCommand, false, false, true, &path);
  // The temporary file goes whatever the mail does.
  TFileObject file;
  file.Init(FourCC("TEMP"), FourCC("8RUZ"), true, kResourceUnused, false, false);
  file.SetSpec(FileSpec{kNoFolder, 0, path});
  FailureCleanup deleteFile([&] { file.Delete(); });
  CountedString title;
  GetName(title);
  message->Send(path, MailAttachmentName(title, handler->WrittenFileType()));
  deleteFile.Unregister();
  file.Delete();
}
