#include "guided/ScreenSaverExport.h"

#include <vector>

#include "formats/FileFormat.h"
#include "formats/FileFormatRegistry.h"
#include "framework/controls/EditText.h"
#include "guided/DocumentConforming.h"
#include "guided/GuideEngine.h"
#include "guided/SlideShowCatalog.h"
#include "guided/TemplateBuilding.h"
#include "imagedata/document/DocumentFormat.h"
#include "imagedata/document/ImageDocument.h"
#include "imagedata/document/ImageFileHandler.h"
#include "platform/kernel/File.h"
#include "platform/kernel/Process.h"
#include "platform/kernel/Profile.h"
#include "platform/kernel/Sync.h"
#include "plugins/FilterMenu.h"
#include "appframe/AppFrameGlobals.h"
#include "toolbox/Failure.h"
#include "toolbox/TextCompare.h"

namespace {

constexpr DWORD kProfileTextBytes = 256;
// A catalog larger than this is not one the screen saver wrote.
constexpr DWORD kLargestCatalog = 64u << 20;
constexpr DWORD kLargestSlide = 1u << 30;
constexpr FourCharCode kNameItem = FourCC("name");
constexpr FourCharCode kSaveItem = FourCC("save");
constexpr FourCharCode kPlayItem = FourCC("play");

std::string ProfileText(const char* section, const char* key, const char* fallback, const char* file) {
  char buffer[kProfileTextBytes] = {};
  if (file == nullptr)
    GetProfileString(section, key, fallback, buffer, kProfileTextBytes);
  else
    GetPrivateProfileString(section, key, fallback, buffer, kProfileTextBytes, file);
  return buffer;
}

class FileHandle {
 public:
  explicit FileHandle(HANDLE handle) : handle_(handle) {}
  ~FileHandle() {
    if (Valid()) CloseHandle(handle_);
  }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  bool Valid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
  HANDLE Get() const { return handle_; }

 private:
  HANDLE handle_;
};

// The file's first bytes, up to the limit; false when it cannot be read or
// is larger than the limit.
bool ReadFileBytes(const std::string& path, DWORD limit, std::vector<uint8_t>& bytes, bool wholeFile) {
  FileHandle file(CreateFile(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                             nullptr));
  if (!file.Valid()) return false;
  const DWORD size = GetFileSize(file.Get(), nullptr);
  if (size == INVALID_FILE_SIZE || (wholeFile && size > limit)) return false;
  bytes.resize(std::min(size, limit));
  DWORD read = 0;
  if (!bytes.empty() && !ReadFile(file.Get(), bytes.data(), DWORD(bytes.size()), &read, nullptr)) return false;
  bytes.resize(read);
  return read > 0;
}

// Writes a copy beside the file and puts it in the file's place once it is
// whole: a failure leaves the file as it was.
bool ReplaceFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  const std::string temporary = path + ".new";
  {
    FileHandle file(CreateFile(temporary.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.Valid()) return false;
    DWORD written = 0;
    if (!WriteFile(file.Get(), bytes.data(), DWORD(bytes.size()), &written, nullptr) || written != bytes.size() ||
        !FlushFileBuffers(file.Get())) {
      DeleteFile(temporary.c_str());
      return false;
    }
  }
  if (!ReplaceFile(path.c_str(), temporary.c_str(), nullptr, REPLACEFILE_WRITE_THROUGH, nullptr, nullptr)) {
    DeleteFile(temporary.c_str());
    return false;
  }
  return true;
}

int16_t FormatIndexNamed(const char* wanted) {
  const TFileFormatRegistry* registry = GetFileFormatRegistry();
  if (registry == nullptr) return -1;
  const CountedString name(wanted);
  for (int16_t i = 0; i < registry->Count(); ++i) {
    CountedString own;
    if (const TFileFormat* format = registry->Get(i); format != nullptr) format->GetName(own);
    if (CompareCountedStrings(own, name, true) == 0) return i;
  }
  return -1;
}

void WriteSlide(TImageDocument* document, const std::string& path) {
  const int16_t bmp = FormatIndexNamed("BMP");
  if (bmp < 0) RaiseFailure(kMemFullErr, 0);
  auto* handler = dynamic_cast<TImageFileHandler*>(document->GetFileHandler());
  if (handler == nullptr) RaiseFailure(kMemFullErr, 0);
  DocumentFormat* own = document->OwnFormat();
  std::unique_ptr<DocumentFormat> kept = own != nullptr ? own->Duplicate() : nullptr;
  const int32_t changes = document->GetChangeCount();
  // The document gets its own format back, and stays as changed as it was.
  auto putBack = [&] {
    document->SetOwnFormat(std::move(kept));
    document->SetChangeCount(changes);
    SlideWriteFlag() = false;
  };
  FailureCleanup restore(putBack);
  document->SetOwnFormat(DuplicateRegisteredFormat(bmp));
  SlideWriteFlag() = true;
  handler->SaveToFile(kExportCommand, false, true, true, &path);
  restore.Unregister();
  putBack();
}

}  // namespace

std::string ScreenSaverFolder() { return ProfileText("Berkeley Systems", "After Dark", "C:\\AFTERDRK", nullptr); }

std::string SlideShowCatalogPath() {
  const std::string folder = ScreenSaverFolder();
  const std::string modules = folder + "\\modules.ini";
  return folder + "\\" + ProfileText("Slide Show", "CatalogName", "BITMAPS", modules.c_str()) + ".adc";
}

bool FindSlideFolder(std::string& folder) {
  std::vector<uint8_t> header;
  if (!ReadFileBytes(SlideShowCatalogPath(), DWORD(slide_show::kFolderOffset + slide_show::kFolderBytes), header,
                     false))
    return false;
  const std::optional<std::string> named = slide_show::SlideFolder(header);
  if (!named) return false;
  const DWORD attributes = GetFileAttributes(named->c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return false;
  folder = *named;
  return true;
}

int16_t CheckSlideName(std::string& name) {
  const int16_t alert = slide_show::CheckSlideName(name, IsWin32s());
  if (alert == 0) return 0;
  GuideAlert(alert);
  return 1;
}

bool AddSlideToCatalog(TImageDocument* document, const std::string& name, const std::string& folder) {
  if (document == nullptr) RaiseFailure(kMemFullErr, 0);
  const std::string catalogPath = SlideShowCatalogPath();
  const std::string fileName = name + ".bmp";
  const std::string slidePath = folder + "\\" + fileName;
  // The catalog is checked before anything is written.
  std::vector<uint8_t> catalog;
  const std::vector<uint8_t> placeholder(slide_show::kInfoHeaderBytes, 0);
  std::vector<uint8_t> trial;
  if (!ReadFileBytes(catalogPath, kLargestCatalog, catalog, true) ||
      !slide_show::AddEntry(trial = catalog, fileName, placeholder)) {
    GuideAlert(kNoCatalogAlert);
    return false;
  }
  FailureFrame frame;
  if (!frame.Try([&] {
        WriteSlide(document, slidePath);
        std::vector<uint8_t> written;
        if (!ReadFileBytes(slidePath, kLargestSlide, written, true)) RaiseFailure(kMemFullErr, 0);
        const std::optional<slide_show::Slide> slide = slide_show::ReadSlide(written);
        if (!slide) RaiseFailure(kMemFullErr, 0);
        const std::vector<uint8_t> thumbnail =
            slide_show::MakeThumbnail(*slide, slide_show::ThumbnailSize(slide->width, slide->height));
        if (!slide_show::AddEntry(catalog, fileName, thumbnail) || !ReplaceFileBytes(catalogPath, catalog))
          RaiseFailure(kMemFullErr, 0);
      })) {
    frame.Catch();
    frame.Pop();
    RaiseFailure(kMemFullErr, 0);
  }
  frame.Pop();
  return true;
}

void LaunchScreenSaver() {
  const std::string program = ScreenSaverFolder() + "\\Adw30.exe";
  STARTUPINFO startup;
  PROCESS_INFORMATION information;
  CreateProcess(program.c_str(), nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &information);
}

void RunScreenSaverExport() {
  TImageDocument* document = GuideDocument();
  if (document == nullptr) return;
  std::string folder;
  if (!FindSlideFolder(folder)) {
    GuideAlert(kNoCatalogAlert);
    return;
  }
  auto* dialog = BuildGuidedWindow<TVXScreenSaverDialog>(kScreenSaverDialogView);
  FailureCleanup close([dialog] { dialog->Close(); });
  auto* nameField = dynamic_cast<TEditText*>(dialog->FindItemOrFail(kNameItem));
  if (nameField == nullptr) RaiseFailure(kDialogItemMissingError, 0);
  dialog->CenterOnScreen(true, true);
  for (;;) {
    InvalidateFilterMenus(true);
    const int32_t item = dialog->RunModalDialog();
    InvalidateFilterMenus(false);
    if (item == int32_t(kPlayItem)) {
      LaunchScreenSaver();
      continue;
    }
    if (item != int32_t(kSaveItem)) break;
    CountedString typed;
    nameField->GetText(typed);
    std::string name = typed.ToString();
    if (name.empty()) {
      GuideAlert(kEmptySlideNameAlert);
    } else if (CheckSlideName(name) == 0 && AddSlideToCatalog(document, name, folder)) {
      GuideAlert(kSlideAddedAlert);
    }
    nameField->TakeFocus();
    nameField->SelectAll();
  }
  close.Unregister();
  dialog->Close();
}
