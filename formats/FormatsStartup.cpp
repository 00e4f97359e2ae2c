/*
 * Builds the format registry at start-up and connects it to the rest of the program. Installing
 * only sets up the preference units, dialogs and output hooks; the registry itself is made later,
 * when its unit's Init runs. The build fills and numbers the registry, publishes it, and then
 * registers callbacks for the framework and the file layer. Those callbacks hold no registry of
 * their own but look up the current one at each call, and give a neutral answer while there is
 * none.
 */
#include "formats/FormatsStartup.h"

#include "formats/printing/PrintingStartup.h"

#include "formats/DocumentFormatBridge.h"
#include "formats/FileFormatRegistry.h"
#include "formats/JPEGFormat.h"
#include "formats/JPEGOptionsDialog.h"
#include "formats/NativeFormat.h"
#include "formats/SettingsFiles.h"
#include "formats/TIFFFormat.h"
#include "formats/TIFFOptionsDialog.h"
#include "formats/TIFFStripCoding.h"
#include "formats/eps/EPSDialog.h"
#include "formats/eps/EPSFormat.h"
#include "formats/pict/PICTFileDialog.h"
#include "formats/pict/PICTFormat.h"
#include "formats/postscript/PDFFormat.h"
#include "formats/postscript/PostScriptOutput.h"
#include "framework/documents/FileFormatServices.h"
#include "toolbox/FileObject.h"
#include "toolbox/Folder.h"
#include "toolbox/RecentFiles.h"

namespace {

// The unit without a block whose start-up builds the registry.
class TFileFormatRegistryUnit : public TInitTermPrefsUnit {
 public:
  TFileFormatRegistryUnit() : TInitTermPrefsUnit(kNoFourCC, 1, "file-format") {}
  void Init() override { BuildFileFormatRegistry(); }
};

// Null both for an index outside the registry and before the registry exists, so the callbacks
// below need only one test for the two cases.
TFileFormat* FormatAt(int16_t index) { return GetFileFormat(index); }

void RegisterFileFormatServices() {
  FileFormatServices& services = GetFileFormatServices();
  // The callbacks capture nothing, so they stay valid when the registry is replaced.
  services.identifyOpenFileFormat = [](TFileObject& file) -> int16_t {
    TFileFormatRegistry* registry = GetFileFormatRegistry();
    return registry != nullptr ? registry->IdentifyOpenFile(file) : int16_t(-1);
  };
  services.uses16BitFile = [](int16_t index) {
    TFileFormat* format = FormatAt(index);
    return format != nullptr && format->IsSixteenBitModule();
  };
  services.filterItems = [](bool writableOnly, bool withPatterns) {
    TFileFormatRegistry* registry = GetFileFormatRegistry();
    return registry != nullptr ? registry->FilterItems(writableOnly, withPatterns)
                               : std::vector<std::string>{};
  };
  services.indexFromListPosition = [](int position, bool writableOnly) -> int16_t {
    TFileFormatRegistry* registry = GetFileFormatRegistry();
    return registry != nullptr ? registry->IndexFromListPosition(position, writableOnly) : int16_t(-1);
  };
  services.findByName = [](const std::string& name) -> int16_t {
    TFileFormatRegistry* registry = GetFileFormatRegistry();
    return registry != nullptr ? registry->FindByName(CountedString(name)) : int16_t(-1);
  };
  services.canRead = [](int16_t index) {
    TFileFormat* format = FormatAt(index);
    return format != nullptr && format->CanRead();
  };
  // Only the format's first extension is given, as a four-character code; kNoFourCC stands for no
  // format.
  services.extension = [](int16_t index) {
    TFileFormat* format = FormatAt(index);
    return format != nullptr ? format->GetExtension(0).ToCode(true) : kNoFourCC;
  };
  services.canWrite = [](int16_t index, TBaseDocument* document, bool saveAs) {
    TFileFormat* format = FormatAt(index);
    return format != nullptr && format->CanWriteDocument(document, saveAs);
  };
  // With no format the answer is -1, which keeps it apart from a count of 0.
  services.channelsToWrite = [](int16_t index, TBaseDocument* document) -> int16_t {
    TFileFormat* format = FormatAt(index);
    return format != nullptr ? format->CountChannelsToWriteFor(document) : int16_t(-1);
  };
  // The file layer identifies files by their paths: the type comes from the name.
  SetFileFormatIdentifier([](const FileSpec& spec, uint32_t timeStamp, int64_t size) -> int16_t {
    TFileFormatRegistry* registry = GetFileFormatRegistry();
    if (registry == nullptr) return -1;
    // A temporary file object carries the type derived from the name, with creator 0, and lives
    // only for this call.
    std::unique_ptr<TFileObject> file = NewOpenFileObject(GetDocumentTypeFromName(spec), 0, true,
                                                          kResourceUnused, false, false);
    // The spec must be set before identification: the remembered answer is matched by file as
    // well, and the content tests work on this object.
    file->SetSpec(spec);
    return registry->IdentifyCached(file->GetFileType(), file->GetCreator(), timeStamp, size,
                                    spec.name, file.get());
  });
}

}  // namespace

// Insert sorts, so the order of the calls matters only between formats with equal sort keys, where
// the later one goes first. Plug-in formats go in before the built-in ones, so a built-in format
// precedes a plug-in format with the same keys.
void BuildFileFormatRegistry() {
  auto registry = std::make_unique<TFileFormatRegistry>(
      std::make_unique<TNativeFormat>(TNativeFormat::Kind::kProduct),
      std::make_unique<TNativeFormat>(TNativeFormat::Kind::kProfessional));
  if (FormatPlugInRegistrar registrar = GetFormatPlugInRegistrar()) registrar(*registry);
  registry->Insert(CreateRegisteredTIFFFormat());
  registry->Insert(CreateRegisteredPICTFormat());
  registry->Insert(CreateRegisteredJPEGFormat());
  registry->Insert(CreateRegisteredPDFFormat());
  registry->Insert(CreateRegisteredEpsFormat());
  registry->Insert(CreateEpsPreviewFormat());
  // Numbering waits until the last insertion, because each insertion can shift the formats behind
  // it. Without plug-ins the two native and six inserted formats get indices 0 to 7.
  registry->NumberFormats();
  // Ownership passes on here; the local pointer is empty afterwards.
  SetFileFormatRegistry(std::move(registry));
  RegisterFileFormatServices();
  RegisterDocumentFormats();
}

void InstallFileFormats() {
  // Being static, the unit is constructed on the first call and lives until the program ends; a
  // second call does not make another. A plug-in registrar has to be set before this unit's Init
  // runs, or its formats are left out.
  static TFileFormatRegistryUnit registryUnit;
  // These accessors are called for their effect alone; what they return is not used.
  UtilityPrefsUnit();
  JPEGPrefsUnit();
  JPEGDialogPosition();
  TIFFPrefsUnit();
  TIFFDialogPosition();
  PICTPrefsUnit();
  PICTDialogPosition();
  RegisterPICTFileDialog();
  InstallTIFFStripRoutines();
  PDFPrefsUnit();
  EPSPrefsUnit();
  for (int n = 1; n <= 4; ++n) EPSDialogPosition(n);
  RegisterEPSDialog();
  InstallPostScriptPassThrough();
  InstallPrinting();
}
