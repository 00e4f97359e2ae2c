#include "guided/ScreenSaverExport.h"

#include <cstring>
#include <vector>

#include "appframe/FileTypeMenus.h"
#include "appframe/ModalDialog.h"
#include "appframe/StandardFileDialog.h"
#include "formats/FileFormat.h"
#include "formats/FileFormatRegistry.h"
#include "formats/FormatErrors.h"
#include "framework/controls/EditText.h"
#include "guided/DocumentConforming.h"
#include "guided/GuideEngine.h"
#include "guided/GuideStrings.h"
#include "guided/GuidedPalettes.h"
#include "guided/SlideShowCatalog.h"
#include "guided/SlideShowFiles.h"
#include "guided/SlideShowPlayer.h"
#include "guided/TemplateBuilding.h"
#include "imagedata/document/DocumentFormat.h"
#include "imagedata/document/ImageDocument.h"
#include "imagedata/document/ImageFileHandler.h"
#include "platform/kernel/File.h"
#include "platform/kernel/FileReplacement.h"
#include "platform/kernel/Path.h"
#include "platform/kernel/Profile.h"
#include "platform/kernel/Sync.h"
#include "platform/shell32/ShellFolders.h"
#include "platform/user/WindowManager.h"
#include "plugins/FilterMenu.h"
#include "appframe/AppFrameGlobals.h"
#include "toolbox/Failure.h"
#include "toolbox/FileErrors.h"
#include "toolbox/TextCompare.h"

namespace {

constexpr DWORD kProfileTextBytes = 256;
// A catalog larger than this is not one the screen saver wrote.
constexpr DWORD kLargestCatalog = 64u << 20;
constexpr DWORD kLargestSlide = 1u << 30;
constexpr FourCharCode kNameItem = FourCC("name");
constexpr FourCharCode kSaveItem = FourCC("save");
constexpr FourCharCode kPlayItem = FourCC("play");
constexpr const char* kSaverSection = "Berkeley Systems";
constexpr const char* kSaverKey = "After Dark";
constexpr const char* kCatalogSection = "Slide Show";
constexpr const char* kCatalogKey = "CatalogName";
constexpr const char* kCatalogExtension = ".adc";
// The guide strings of the question where the slide show goes: its title,
// its file type, and the folder under the pictures folder offered.
constexpr int16_t kPlaceTitleItem = 128;
constexpr int16_t kPlaceTypeItem = 129;
constexpr int16_t kPlaceFolderItem = 130;

// Raises the file error of the system's last error.
[[noreturn]] void RaiseLastFileError() {
  const DWORD error = GetLastError();
  RaiseFailure(error != 0 ? MapWin32ErrorToFileError(error) : kIOErr, 0);
}

bool IsFolder(const std::string& path) {
  const DWORD attributes = GetFileAttributes(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool Exists(const std::string& path) { return GetFileAttributes(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('\\');
  return slash == std::string::npos ? std::string() : path.substr(0, slash == 2 ? 3 : slash);
}

bool HasCatalogExtension(const std::string& path) {
  return path.size() > 4 && CompareCountedStrings(CountedString(path.substr(path.size() - 4)),
                                                  CountedString(kCatalogExtension), false) == 0;
}

// The file's name without its ".adc".
std::string CatalogNameOf(const std::string& path) {
  const size_t slash = path.find_last_of('\\');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (HasCatalogExtension(name)) name.resize(name.size() - 4);
  return name;
}

// Where the person is first asked to put the slide show: a folder of its
// own under the pictures folder, made for the question; the folders made for
// it go again when the person puts the slide show elsewhere or cancels.
class OfferedFolder {
 public:
  OfferedFolder() {
    char pictures[MAX_PATH] = {};
    const HRESULT found = SHGetFolderPath(nullptr, CSIDL_MYPICTURES, nullptr, 0, pictures);
    if (found != S_OK && found != S_FALSE) return;
    if (found == S_FALSE) Make(pictures);
    path_ = std::string(pictures) + "\\" + GetGuideString(kPlaceFolderItem);
    if (!IsFolder(path_)) Make(path_);
    if (!IsFolder(path_)) path_ = IsFolder(pictures) ? pictures : "";
  }
  ~OfferedFolder() {
    if (kept_) return;
    for (auto folder = made_.rbegin(); folder != made_.rend(); ++folder) RemoveDirectory(folder->c_str());
  }
  OfferedFolder(const OfferedFolder&) = delete;
  OfferedFolder& operator=(const OfferedFolder&) = delete;
  const std::string& Path() const { return path_; }
  void Keep() { kept_ = true; }

 private:
  void Make(const std::string& folder) {
    if (CreateDirectory(folder.c_str(), nullptr)) made_.push_back(folder);
  }

  std::string path_;
  std::vector<std::string> made_;
  bool kept_ = false;
};

std::string ProfileText(const char* section, const char* key, const char* fallback, const char* file) {
  char buffer[kProfileTextBytes] = {};
  if (file == nullptr)
    GetProfileString(section, key, fallback, buffer, kProfileTextBytes);
  else
    GetPrivateProfileString(section, key, fallback, buffer, kProfileTextBytes, file);
  return buffer;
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
  // The slides are written by the BMP format module; without it this is not
  // available.
  const int16_t bmp = FormatIndexNamed("BMP");
  if (bmp < 0) RaiseFailure(kUnimplemented, 0);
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

bool SlideFolderNamed(std::string& folder) {
  std::vector<uint8_t> header;
  if (!ReadFileBytes(SlideShowCatalogPath(), DWORD(slide_show::kFolderOffset + slide_show::kFolderBytes), header,
                     false))
    return false;
  const std::optional<std::string> named = slide_show::SlideFolder(header);
  if (!named) return false;
  folder = *named;
  return true;
}

bool FindSlideFolder(std::string& folder) {
  std::string named;
  if (!SlideFolderNamed(named) || !IsFolder(named)) return false;
  folder = named;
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
  // The slide is written as the document is saved; what goes wrong there
  // says so itself.
  WriteSlide(document, slidePath);
  std::vector<uint8_t> written;
  if (!ReadFileBytes(slidePath, kLargestSlide, written, true)) RaiseLastFileError();
  const std::optional<slide_show::Slide> slide = slide_show::ReadSlide(written);
  if (!slide) RaiseFailure(kDamagedFileError, 0);
  const std::vector<uint8_t> thumbnail =
      slide_show::MakeThumbnail(*slide, slide_show::ThumbnailSize(slide->width, slide->height));
  if (!slide_show::AddEntry(catalog, fileName, thumbnail)) {
    GuideAlert(kNoCatalogAlert);
    return false;
  }
  // The catalog is replaced whole, as a document is saved: until the new one
  // is complete the old one stays.
  if (!WriteWholeFile(catalogPath.c_str(), catalog.data(), catalog.size())) RaiseLastFileError();
  return true;
}

std::vector<std::string> SlideShowSlides() {
  std::string folder;
  std::vector<uint8_t> catalog;
  if (!FindSlideFolder(folder) || !ReadFileBytes(SlideShowCatalogPath(), kLargestCatalog, catalog, true)) return {};
  const std::optional<std::vector<std::string>> entries = slide_show::EntryNames(catalog);
  return entries ? SlideFilesOfCatalog(*entries, folder) : std::vector<std::string>{};
}

bool SetUpSlideShow(std::string& folder) {
  OfferedFolder offered;
  const std::string title = GetGuideString(kPlaceTitleItem);
  HMENU menu = MakeSingleItemMenu(GetGuideString(kPlaceTypeItem).c_str());
  struct MenuGoes {
    HMENU menu;
    ~MenuGoes() {
      if (menu != nullptr) DestroyMenu(menu);
    }
  } menuGoes{menu};
  for (;;) {
    char path[4096] = {};
    const std::string initial = offered.Path() + "\\" + GetGuideString(kPlaceFolderItem) + kCatalogExtension;
    if (!offered.Path().empty() && initial.size() < sizeof path) std::memcpy(path, initial.c_str(), initial.size());
    int16_t position = 0;
    const int chosen = RunStandardFileDialog(4, menu, &position, title.c_str(), path, sizeof path);
    if (chosen == 0) break;
    const std::string saver = FolderOf(path);
    const std::string catalogName = CatalogNameOf(path);
    // Named as the settings will name it, its extension in small letters.
    const std::string catalogPath =
        saver + (saver.empty() || saver.back() == '\\' ? "" : "\\") + catalogName + kCatalogExtension;
    // The slides go beside the catalog.
    const std::optional<std::vector<uint8_t>> empty = slide_show::EmptyCatalog(saver, slide_show::kNewCatalogRoom);
    if (saver.empty() || catalogName.empty() || !empty) {
      GuideAlert(kSlideNameTooLongAlert);
      continue;
    }
    // The person agreed to replace a file of that name.
    if (!WriteWholeFile(catalogPath.c_str(), empty->data(), empty->size())) RaiseLastFileError();
    if (!WritePrivateProfileString(kCatalogSection, kCatalogKey, catalogName.c_str(),
                                   (saver + "\\modules.ini").c_str()) ||
        !WriteProfileString(kSaverSection, kSaverKey, saver.c_str()))
      RaiseLastFileError();
    if (FolderOf(catalogPath) == offered.Path()) offered.Keep();
    folder = saver;
    return true;
  }
  return false;
}

void LaunchScreenSaver() { PlaySlideShow(SlideShowSlides()); }

void RunScreenSaverExport() {
  TImageDocument* document = GuideDocument();
  if (document == nullptr) return;
  std::string folder;
  if (!FindSlideFolder(folder)) {
    std::string named;
    if (SlideFolderNamed(named)) {
      // The catalog's slide folder went: it is made again.
      if (!CreateDirectory(named.c_str(), nullptr)) {
        GuideAlert(kNoCatalogAlert);
        return;
      }
      folder = named;
    } else if (Exists(SlideShowCatalogPath())) {
      // A catalog that is there but cannot be read is left as it is.
      GuideAlert(kNoCatalogAlert);
      return;
    } else if (!SetUpSlideShow(folder)) {
      // No slide show yet, and the person did not make one.
      return;
    }
  }
  auto* dialog = BuildGuidedWindow<TVXScreenSaverDialog>(kScreenSaverDialogView);
  FailureCleanup close([dialog] { CloseAndFreeGuidedWindow(dialog); });
  auto* nameField = dynamic_cast<TEditText*>(dialog->FindItemOrFail(kNameItem));
  if (nameField == nullptr) RaiseFailure(kDialogItemMissingError, 0);
  dialog->CenterOnScreen(true, true);
  for (;;) {
    InvalidateFilterMenus(true);
    const int32_t item = dialog->RunModalDialog();
    InvalidateFilterMenus(false);
    if (item == int32_t(kPlayItem)) {
      LaunchScreenSaver();
      // The dialog takes the keys again.
      if (HWND window = GetModalDialogWindow(); window != nullptr) SetActiveWindow(window);
      nameField->TakeFocus();
      continue;
    }
    if (item != int32_t(kSaveItem)) break;
    CountedString typed;
    nameField->GetText(typed);
    std::string name = typed.ToString();
    if (name.empty()) {
      GuideAlert(kEmptySlideNameAlert);
    } else if (CheckSlideName(name) == 0) {
      // What went wrong is said, and the dialog stays for another try.
      FailureFrame frame;
      bool added = false;
      if (frame.Try([&] { added = AddSlideToCatalog(document, name, folder); })) {
        frame.Pop();
        if (added) GuideAlert(kSlideAddedAlert);
      } else {
        const ErrorCode error = frame.Error();
        const MessageNumber message = frame.Message();
        frame.Catch();
        frame.Pop();
        ShowFailureAlert(error, message);
      }
    }
    nameField->TakeFocus();
    nameField->SelectAll();
  }
  close.Unregister();
  CloseAndFreeGuidedWindow(dialog);
}
