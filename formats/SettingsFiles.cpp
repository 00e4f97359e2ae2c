/*
 * Asks the user for a settings file, opens or creates it, and runs the caller's function over a
 * stream on it inside a failure frame. The lower functions raise failures, while
 * ReadSettingsFileOfTypes and WriteSettingsFile catch them through ShowCaughtFailure and answer a
 * bool. A cancelled dialog travels the same path as a failure with code kNoErr, which is dropped
 * without an alert. Writing goes through TSettingsFileTarget, whose Finish must be reached for the
 * new file to replace the old one. A small preference unit and helpers for file specs complete the
 * code.
 */
#include "formats/SettingsFiles.h"

#include <string_view>

#include "formats/FileExtension.h"
#include "framework/streams/StreamHolders.h"
#include "framework/application/Application.h"
#include "framework/streams/StreamFactories.h"
#include "platform/kernel/File.h"
#include "platform/kernel/TemporaryFiles.h"
#include "appframe/EditorApplication.h"
#include "appframe/StandardFileDialog.h"
#include "toolbox/Failure.h"
#include "toolbox/TextCompare.h"

namespace {

constexpr int kUtilityTextLimit = 63;

// The two codes that return at once are those of a cancel. The plain alert serves when there is no
// application object to show the error.
void ShowApplicationError(ErrorCode error, MessageNumber message) {
  if (error == kNoErr || error == kUserCancelled) return;
  if (gApplication != nullptr)
    gApplication->ShowError(error, message);
  else
    ShowFailureAlert(error, message);
}

}  // namespace

// completed must be what the frame's Try answered. The code and message are copied out before
// Catch, so the alert does not depend on what Catch leaves in the frame. Pop runs on both paths.
void ShowCaughtFailure(FailureFrame& frame, bool completed) {
  if (!completed) {
    const ErrorCode error = frame.Error();
    const MessageNumber message = frame.Message();
    frame.Catch();
    ShowApplicationError(error, message);
  }
  frame.Pop();
}

FourCharCode GetSettingsFileType(const TFileObject& file) {
  const FourCharCode stored = file.GetFileType();
  if (SettingsTypeToExtension(stored)) return stored;
  TFileExtension extension;
  extension.SetFromName(file.GetSpec().name);
  const FourCharCode byExtension = ExtensionToSettingsType(extension);
  return byExtension != 0 ? byExtension : stored;
}

void ChooseFileOfTypes(int count, const FourCharCode* types, FileReply& reply) {
  RunOpenFileDialog(nullptr, count, types, &reply);
}

std::unique_ptr<TFileObject> OpenSettingsFileOfTypes(const FourCharCode* types, int count) {
  FileReply reply;
  ChooseFileOfTypes(count, types, reply);
  // kNoErr makes the failure silent: it unwinds to the caller's frame, and ShowApplicationError
  // then ignores it.
  if (!reply.chosen) RaiseFailure(kNoErr, 0);
  std::unique_ptr<TFileObject> file =
      NewOpenFileObject(reply.fileType, kSettingsCreator, true, kResourceUnused, false, false);
  file->SetName(std::string(reply.name, size_t(reply.nameLength)));
  FailIfErrorCode(file->Open());
  // Taken while the first object is open, so that a second object can be pointed at the same file
  // without asking the user again.
  const FileSpec spec = file->GetSpec();
  const FourCharCode type = GetSettingsFileType(*file);
  if (type != file->GetFileType()) {
    // The settings type replaces the one the dialog gave; the file stays open.
    std::unique_ptr<TFileObject> typed =
        NewOpenFileObject(type, kSettingsCreator, true, kResourceUnused, false, false);
    typed->SetSpec(spec);
    // The first object lets go of the file before the second opens it; an error in either step is
    // raised.
    FailIfErrorCode(file->CloseAll());
    FailIfErrorCode(typed->Open());
    return typed;
  }
  return file;
}

std::unique_ptr<TFileObject> OpenSettingsFileOfType(FourCharCode type) {
  return OpenSettingsFileOfTypes(&type, 1);
}

bool ReadSettingsFileOfTypes(const FourCharCode* types, int count, const SettingsReader& read,
                             MessageNumber defaultMessage, FileSpec* chosen, FourCharCode* type) {
  // Lives outside the lambda so that the file can still be closed after the reader has failed. It
  // stays null when the dialog was cancelled or the opening failed.
  std::unique_ptr<TFileObject> file;
  FailureFrame frame;
  const bool completed = frame.Try([&] {
    DefaultFailureMessage message(defaultMessage);
    file = OpenSettingsFileOfTypes(types, count);
    // Set before the reader runs, whereas chosen is set only after it succeeds; after a failure
    // type may thus hold a new value while chosen is untouched.
    if (type != nullptr) *type = file->GetFileType();
    StreamReaderHolder reader(NewFileReadStream(file.get()));
    read(*reader);
    if (chosen != nullptr) *chosen = file->GetSpec();
  });
  ShowCaughtFailure(frame, completed);
  if (file != nullptr) file->CloseAll();
  return completed;
}

bool ReadSettingsFileOfType(FourCharCode type, const SettingsReader& read,
                            MessageNumber defaultMessage, FileSpec* chosen) {
  return ReadSettingsFileOfTypes(&type, 1, read, defaultMessage, chosen, nullptr);
}

TSettingsFileTarget::TSettingsFileTarget(const std::string& path, FourCharCode type) : path_(path) {
  // Written as a document is saved: into a temporary file of its own beside
  // the file it replaces (a link's file; never a read-only one), which
  // takes that file's place at Finish.
  FailIfErrorCode(BeginReplacingFile(path, target_));
  file_ = NewOpenFileObject(type, kSettingsCreator, true, kResourceUnused, false, false);
  file_->SetPermissions(kPermissionReadWrite, kPermissionReadWrite);
  // The temporary names are built from target_, so BeginReplacingFile must have filled it by now.
  FailIfErrorCode(file_->CreateTemporary([&](int attempt) { return TemporaryNameBeside(target_, attempt); }));
  const ErrorCode error = file_->Open();
  if (error != 0) {
    // C++ runs no destructor for an object whose constructor fails, so the temporary file has to
    // be deleted here.
    file_->Delete();
    RaiseFailure(error, 0);
  }
}

// Covers a writer that failed as well as a Finish that stopped halfway, since finished_ is set
// only as its last step. Close errors are dropped, as the file is going away.
TSettingsFileTarget::~TSettingsFileTarget() {
  if (finished_ || file_ == nullptr) return;
  file_->CloseFileReportingFirstError();
  file_->Delete();
}

// The order matters: data is flushed and the file closed before the rename, so a write error shows
// up while the old file is still in place.
void TSettingsFileTarget::Finish() {
  FailIfErrorCode(file_->Flush());
  FailIfErrorCode(file_->CloseFileReportingFirstError());
  // The old file stays until the new one takes its place in one step; when
  // that fails, the new one goes and the old one is as it was.
  FailIfErrorCode(file_->RenameOver(target_));
  file_->SetName(path_);
  finished_ = true;
}

std::unique_ptr<TSettingsFileTarget> CreateSettingsFile(const CountedString& prompt,
                                                        const CountedString& defaultName,
                                                        FourCharCode type) {
  // The type menu names the type's extension, so that the dialog knows the
  // names that belong to it.
  CountedString item = prompt;
  // With the extension "abc", the prompt "Levels" becomes "Levels (*.abc)" and an empty prompt
  // "(*.abc)"; a prompt that already has "(*." is left as it is.
  if (const auto extension = SettingsTypeToExtension(type);
      extension && prompt.View().find("(*.") == std::string_view::npos) {
    if (!item.IsEmpty()) item.Append(" ");
    item.Append("(*.");
    item.Append(extension->View());
    item.Append(")");
  }
  FileReply reply;
  RunSaveFileDialog(item, defaultName, &reply);
  if (!reply.chosen) RaiseFailure(kNoErr, 0);
  return std::make_unique<TSettingsFileTarget>(std::string(reply.name, size_t(reply.nameLength)),
                                               type);
}

bool WriteSettingsFile(uint16_t promptItem, const CountedString& defaultName, FourCharCode type,
                       const SettingsWriter& write, MessageNumber defaultMessage) {
  FailureFrame frame;
  const bool completed = frame.Try([&] {
    DefaultFailureMessage message(defaultMessage);
    const CountedString prompt(GetAppString(promptItem));
    // Declared before the writer, so the stream on the file is destroyed before the target that
    // owns the file.
    std::unique_ptr<TSettingsFileTarget> target = CreateSettingsFile(prompt, defaultName, type);
    StreamWriterHolder writer(NewFileWriteStream(&target->File()));
    write(*writer);
    // The stream is closed first because Finish closes the file beneath it.
    writer.Close();
    target->Finish();
  });
  ShowCaughtFailure(frame, completed);
  return completed;
}

FileSpec MakeFileSpecFromName(int16_t volume, int32_t folder, const CountedString& name) {
  return FileSpec{volume, folder, name.ToString()};
}

bool SameFileSpec(const FileSpec& a, const FileSpec& b) {
  if (a.folderRef != b.folderRef || a.folderId != b.folderId) return false;
  return CompareTextLikeSystem(a.name.c_str(), b.name.c_str(), false) == 0;
}

TUtilityPrefsUnit::TUtilityPrefsUnit() : TPrefsUnit(FourCC("util"), 1) {}

// A null reader leaves the text empty, which serves as the default.
void TUtilityPrefsUnit::ReadBlock(TStreamReader* reader) {
  text_ = CountedString();
  if (reader == nullptr) return;
  // Room for a length byte and the 255 characters it can count, with one byte over. The text
  // therefore starts at buffer + 1.
  uint8_t buffer[257] = {};
  reader->ReadPString(buffer, 0);
  SetText(CountedString(std::string_view(reinterpret_cast<const char*>(buffer + 1), buffer[0])));
}

void TUtilityPrefsUnit::WriteBlock(TStreamWriter& writer) { writer.WritePString(text_.View(), 0); }

// Text of 70 characters keeps its first 63; shorter text is kept whole. ReadBlock goes through
// here too, so WriteBlock never has more than 63 to write.
void TUtilityPrefsUnit::SetText(const CountedString& text) {
  text_ = CountedString(text.View().substr(0, kUtilityTextLimit));
}

TUtilityPrefsUnit& UtilityPrefsUnit() {
  static TUtilityPrefsUnit unit;
  return unit;
}
