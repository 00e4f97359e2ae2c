// kqconvert [--memory MB] IN OUT [quality=N]
//
// The image memory is what the program's memory settings give it (the
// percentage of the memory above the base reserve), or MB megabytes when
// --memory names them; images larger than that go through the scratch file.
//
// Opens IN as the program opens a file named on its command line (the
// registry identifies the file by its name and its contents, and the
// document reads it through its file handler) and saves the document to OUT
// through its file handler, as the program's Save does: into a new file
// beside OUT that replaces OUT only once it is complete. The format is the
// one OUT's extension names (.kqd, .tgd, .jpg, .pdf ...; a JPEG's quality index 0
// to 6 may follow); a document that format holds only flattened, or without
// its extra channels, is saved so, as the save dialog's option boxes would
// ask. An OUT ending in .ppm, .pgm or .pam receives the document's merged
// pixels as Netpbm instead, likewise written beside OUT (under a temporary
// name of this run's own) and put in its place once complete; a read-only
// OUT is refused.
//
// Each run keeps its scratch files in a folder of its own in the temporary
// folder; a run removes the folders that killed runs left.
//
// Nobody sits at the keyboard: the alerts the program would show go to
// standard error, answered with their first button, and nothing waits for
// an answer.
//
// Status: 0 done; 1 a usage error or an OUT the document cannot take; 2 the
// program refused IN or the save, with the alert's text on standard error.
#include <algorithm>
#include <cerrno>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <memory>
#include <string>
#include <vector>

#include "appframe/Alerts.h"
#include "devtools/kqconvert/DocumentFiles.h"
#include "formats/eps/EPSFormat.h"
#include "formats/FileFormatRegistry.h"
#include "formats/FormatsStartup.h"
#include "formats/JPEGFormat.h"
#include "formats/NativeFormat.h"
#include "formats/TIFFFormat.h"
#include "framework/documents/Document.h"
#include "framework/documents/DocumentServices.h"
#include "imagedata/BlendIfTables.h"
#include "imagedata/PlaneRows.h"
#include "imagedata/SharedBufferPool.h"
#include "imagedata/VMHousekeeping.h"
#include "imagedata/VMStartup.h"
#include "imagedata/document/ImageDocument.h"
#include "operations/modes/OutputPictureRoutines.h"
#include "pixels/NoiseBuffer.h"
#include "platform/kernel/Drive.h"
#include "platform/kernel/FileReplacement.h"
#include "platform/kernel/Module.h"
#include "platform/kernel/Path.h"
#include "platform/kernel/TemporaryFiles.h"
#include "plugins/discovery/PlugInList.h"
#include "plugins/format/FormatPlugInFormat.h"
#include "plugins/host/PlugInSuitesUnit.h"
#include "toolbox/EngineServices.h"
#include "toolbox/Failure.h"
#include "toolbox/FileAndResourceLayer.h"
#include "toolbox/FolderSpecial.h"
#include "toolbox/MemoryCheck.h"
#include "toolbox/MemorySettings.h"
#include "toolbox/ResourceManager.h"
#include "toolbox/StringList.h"

namespace {

constexpr long long kLargest32Bit = 0x7FFFFFFF;

// The image memory --memory names, 0 for the settings' own.
int64_t gMemoryBudget = 0;

int Usage() {
  std::fprintf(stderr, "usage: kqconvert [--memory MB] IN OUT [quality=0..6]\n");
  return 1;
}

// Whole megabytes from 1 up to what a 32-bit figure holds; 0 for anything else.
int64_t MegabytesOf(const char* text) {
  char* end = nullptr;
  errno = 0;
  const long long megabytes = std::strtoll(text, &end, 10);
  if (errno != 0 || end == text || *end != 0 || megabytes < 1 || megabytes > (kLargest32Bit >> 20)) return 0;
  return int64_t(megabytes) << 20;
}

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return text;
}

std::string ProgramPath(const std::string& hostPath) {
  return HostPathToProgram(std::filesystem::absolute(hostPath).string());
}

std::string ExtensionOf(const std::string& path) {
  const std::string name = std::filesystem::path(path).filename().string();
  const size_t dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : Lower(name.substr(dot + 1));
}

// An alert of the program as its text on standard error, the parameters in
// place; its number when the resource libraries are not there.
void Say(int16_t alert, const std::array<std::string, 4>& parameters) {
  const CountedString p[4] = {CountedString(parameters[0]), CountedString(parameters[1]),
                              CountedString(parameters[2]), CountedString(parameters[3])};
  SetAlertParameters(&p[0], &p[1], &p[2], &p[3]);
  const std::string text = AlertMessageText(alert);
  if (text.empty())
    std::fprintf(stderr, "kqconvert: alert %d\n", int(alert));
  else
    std::fprintf(stderr, "kqconvert: %s\n", text.c_str());
}

// The program's surroundings: failures, the resource libraries when they lie
// beside the tool, a scratch folder for the virtual memory, the compositing
// tables and the format registry.
class Environment {
 public:
  bool Start() {
    InitFailureHandling();
    GetEngineServiceHooks().showAlertChecked = [](int16_t alert) {
      Say(alert, {});
      return 1;
    };
    DocumentServices& documents = GetDocumentServices();
    documents.runAlert = [](int16_t alert, const std::array<std::string, 4>& parameters) {
      Say(alert, parameters);
      // Writing over the old file for want of room is the user's choice
      // alone; the tool never makes it.
      return alert == kReplaceToMakeRoomAlert ? 2 : 1;
    };
    FailureServices().runAlert = [](int16_t alert) {
      Say(alert, {});
      return 1;
    };
    FailureServices().showAlert = [](int16_t alert, const std::array<std::string, 4>& parameters, ErrorCode) {
      Say(alert, parameters);
    };
    // The further parts of a multi-part file would be chosen in the open
    // dialog: none is given.
    NextPartChooserRoutine() = [](int16_t part, const CountedString& first) {
      std::fprintf(stderr, "kqconvert: part %d of %s is needed; parts are not opened here\n", int(part),
                   first.ToString().c_str());
      return std::string();
    };

    first_ = LoadLibrary("KQ1.DLL");
    second_ = LoadLibrary("KQ2.DLL");
    if (first_ != nullptr && second_ != nullptr) {
      InitResourceLayer(first_, second_, nullptr);
      LoadStringListBases();
      GiveFailureAlertsTheirTexts();
      // The program's settings file, read for the memory settings only.
      SetProgramIniFile(first_);
    }
    // Runs that were killed left their scratch folders: those go first.
    std::error_code ec;
    const std::string temporary = std::filesystem::temp_directory_path(ec).string();
    RemoveAbandonedTemporaryFolders(temporary, "kqconvert");
    scratch_ = CreateOwnTemporaryFolder(temporary, "kqconvert");
    if (scratch_.empty()) return false;
    MapDriveToFolder('S', scratch_);
    GetVMStartupServices().applicationMemory = [] {
      if (gMemoryBudget > 0) return gMemoryBudget;
      return ComputeImageBudget(GetMemorySizes().physical, ReadMemoryUsagePercent()).budget;
    };
    const bool started = IgnoreFailure([] {
      VMSetUp("S:\\", "");
      InstallVMCleanUpCommands();
      InitSharedBufferPool();
      InstallNoiseBuffer();
      InitCompositing();
      InstallFileFormats();
      // The output copies of the EPS preview and plates are resampled and
      // converted as the program does.
      InstallOutputPictureRoutines();
      // The format modules in the program's plug-in folder join the
      // registry, as at the program's start.
      SetUpPlugInSuites();
      InstallFormatKind();
      if (std::string folder; GetPlugInFolder(folder)) SetCurrentPlugInFolder(folder);
      ThePlugInList().Discover(nullptr);
      BuildFileFormatRegistry();
    });
    vm_ = started;
    return started;
  }
  ~Environment() {
    if (vm_) {
      DisposeSharedBufferPool();
      RemoveVMCleanUpCommands();
      VMShutDown();
    }
    UnmapDrive('S');
    std::error_code ec;
    if (!scratch_.empty()) std::filesystem::remove_all(scratch_, ec);
  }

 private:
  HMODULE first_ = nullptr;
  HMODULE second_ = nullptr;
  std::string scratch_;
  bool vm_ = false;
};

// Runs the body in the outermost frame: a failure shows its alert (on
// standard error, the program's alerts not being there) and answers false.
template <class Body>
bool Run(Body&& body) {
  const bool ended = IgnoreFailure(body);
  return ended;
}

// Saves as the program's Save does, in the format OUT's extension names.
enum class SaveResult { kSaved, kCannotHold, kNeedsOptions };

SaveResult Save(TImageDocument& document, const std::string& hostPath, int quality) {
  const int16_t index = WritingFormatForExtension(document, ExtensionOf(hostPath));
  if (index < 0) return SaveResult::kCannotHold;
  // The EPS options (preview, encoding) of every mode but greyscale are
  // asked for in a dialog, which nobody answers here.
  if (auto* eps = dynamic_cast<TEPSFormat*>(GetFileFormat(index)); eps != nullptr && eps->RequiresSaveAs(&document))
    return SaveResult::kNeedsOptions;
  if (auto* jpeg = dynamic_cast<TJPEGFormat*>(GetFileFormat(index)); jpeg != nullptr && quality >= 0)
    jpeg->SetQuality(int16_t(quality));
  return SaveDocumentFile(document, ProgramPath(hostPath), index) ? SaveResult::kSaved : SaveResult::kCannotHold;
}

// The merged pixels as Netpbm: PGM for one colour channel, PPM for RGB and
// indexed documents (through the colour table), PAM for the colour channels
// of any mode. 16-bit documents give 16-bit samples.
enum class NetpbmResult { kWritten, kCannotHold, kNotWritten };
// Why the last Netpbm file was not written.
DWORD gNetpbmError = 0;

NetpbmResult WriteNetpbm(TImageDocument& document, const std::string& hostPath) {
  const std::string extension = ExtensionOf(hostPath);
  const ImageMode mode = document.Mode();
  const int16_t colours = std::max<int16_t>(document.ColorChannelCount(), 1);
  const bool indexed = mode == kModeIndexed;
  int samples = colours;
  if (extension == "ppm") {
    if (mode != kModeRGB && !indexed) return NetpbmResult::kCannotHold;
    samples = 3;
  } else if (extension == "pgm") {
    if (colours != 1 || indexed) return NetpbmResult::kCannotHold;
  } else if (indexed) {
    samples = 3;
  }
  ChannelPlanes planes;
  document.GetFlattenedChannelRefs(planes, false);
  const LongRect bounds = document.BoundsRef();
  const int32_t width = bounds.right - bounds.left, height = bounds.bottom - bounds.top;
  const int16_t depth = document.Depth();
  const int bytes = depth == 16 ? 2 : 1;
  std::vector<std::vector<uint8_t>> rows(static_cast<size_t>(colours));
  for (int16_t c = 0; c < colours; ++c) {
    const int32_t rowBytes = (width * depth + 7) / 8;
    std::vector<uint8_t> packed(size_t(rowBytes) * size_t(height));
    CopyPlaneRowsOut(*planes[c], bounds, packed.data(), rowBytes);
    if (depth == 1) {
      rows[size_t(c)].resize(size_t(width) * size_t(height));
      for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
          rows[size_t(c)][size_t(y) * size_t(width) + size_t(x)] =
              (packed[size_t(y) * size_t(rowBytes) + size_t(x / 8)] >> (7 - x % 8)) & 1 ? 0 : 255;
    } else {
      rows[size_t(c)] = std::move(packed);
    }
  }
  std::ostringstream header;
  const int maxValue = depth == 16 ? 65535 : 255;
  if (extension == "pam") {
    const char* tuple = samples == 1 ? "GRAYSCALE" : samples == 3 ? "RGB" : samples == 4 ? "CMYK" : "CHANNELS";
    header << "P7\nWIDTH " << width << "\nHEIGHT " << height << "\nDEPTH " << samples << "\nMAXVAL " << maxValue
           << "\nTUPLTYPE " << tuple << "\nENDHDR\n";
  } else {
    header << (samples == 1 ? "P5" : "P6") << "\n" << width << " " << height << "\n" << maxValue << "\n";
  }
  // Written as the program saves: beside OUT under a temporary name of this
  // run's own, put in OUT's place once complete (see FileReplacement.h).
  FileReplacement file(ProgramPath(hostPath));
  if (!file.Started() || !file.Write(header.str().data(), header.str().size())) {
    gNetpbmError = file.Error();
    return NetpbmResult::kNotWritten;
  }
  std::vector<uint8_t> line(size_t(width) * size_t(samples) * size_t(bytes));
  for (int32_t y = 0; y < height; ++y) {
    size_t at = 0;
    for (int32_t x = 0; x < width; ++x) {
      const size_t pixel = size_t(y) * size_t(width) + size_t(x);
      if (indexed) {
        const uint8_t index = rows[0][pixel];
        for (int k = 0; k < 3; ++k) line[at++] = document.ColorTable()[size_t(k) * 256 + index];
        continue;
      }
      for (int c = 0; c < samples; ++c)
        for (int b = 0; b < bytes; ++b) line[at++] = rows[size_t(c)][pixel * size_t(bytes) + size_t(b)];
    }
    if (!file.Write(line.data(), line.size())) {
      gNetpbmError = file.Error();
      return NetpbmResult::kNotWritten;
    }
  }
  if (file.Commit()) return NetpbmResult::kWritten;
  gNetpbmError = file.Error();
  return NetpbmResult::kNotWritten;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "--memory") == 0) {
    if (argc < 3 || (gMemoryBudget = MegabytesOf(argv[2])) == 0) {
      std::fprintf(stderr, "kqconvert: --memory takes whole megabytes from 1 to %lld\n",
                   static_cast<long long>(kLargest32Bit >> 20));
      return Usage();
    }
    argc -= 2;
    argv += 2;
  }
  if (argc < 3 || argc > 4) return Usage();
  const std::string in = argv[1], out = argv[2];
  int quality = -1;
  if (argc == 4) {
    if (std::strncmp(argv[3], "quality=", 8) != 0) return Usage();
    quality = std::atoi(argv[3] + 8);
    if (quality < 0 || quality > 6) return Usage();
  }
  Environment environment;
  if (!environment.Start()) {
    std::fprintf(stderr, "kqconvert: the program's memory could not be set up\n");
    return 2;
  }
  const std::string extension = ExtensionOf(out);
  ImageDocumentHolder document;
  if (!Run([&] {
        // A JPEG is written straight from the rows of a TIFF file that can
        // give them, the image never held in memory.
        const TJPEGFormat* jpeg = RegisteredJPEGFormat();
        TTIFFFormat::SetRowsFromFile(jpeg != nullptr && !extension.empty() &&
                                     jpeg->HasExtension(TFileExtension(extension)));
        document = OpenDocumentFile(ProgramPath(in));
        if (document->RowSource() == nullptr) return;
        const int16_t index = WritingFormatForExtension(*document, extension);
        if (index >= 0 && dynamic_cast<TJPEGFormat*>(GetFileFormat(index)) != nullptr) return;
        TTIFFFormat::SetRowsFromFile(false);
        document.reset();
        document = OpenDocumentFile(ProgramPath(in));
      }))
    return 2;
  if (extension == "ppm" || extension == "pgm" || extension == "pam") {
    NetpbmResult written = NetpbmResult::kNotWritten;
    if (!Run([&] { written = WriteNetpbm(*document, out); })) return 2;
    if (written == NetpbmResult::kCannotHold) {
      std::fprintf(stderr, "kqconvert: %s cannot hold this document's pixels\n", out.c_str());
      return 1;
    }
    if (written == NetpbmResult::kNotWritten) {
      std::fprintf(stderr, "kqconvert: %s could not be written: %s\n", out.c_str(),
                   FileReplacementFailureReason(gNetpbmError));
      return 2;
    }
    return 0;
  }
  SaveResult saved = SaveResult::kCannotHold;
  if (!Run([&] { saved = Save(*document, out, quality); })) return 2;
  if (saved == SaveResult::kNeedsOptions) {
    std::fprintf(stderr,
                 "kqconvert: an EPS file of a photo of this mode needs the options the program asks for "
                 "(preview and encoding), which kqconvert cannot ask; it writes EPS of greyscale photos only\n");
    return 1;
  }
  if (saved == SaveResult::kCannotHold) {
    std::fprintf(stderr, "kqconvert: no format of %s's extension can hold this document\n", out.c_str());
    return 1;
  }
  return 0;
}
