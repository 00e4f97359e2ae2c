// kqconvert IN OUT [quality=N]
//
// Opens IN as the program opens a file named on its command line (the
// registry identifies the file by its name and its contents, and the
// document reads it through its file handler) and saves the document to OUT
// through its file handler, as the program's Save does: into a new file
// beside OUT that replaces OUT only once it is complete. The format is the
// one OUT's extension names (.kqd, .tgd, .jpg ...; a JPEG's quality index 0
// to 6 may follow); a document that format holds only flattened, or without
// its extra channels, is saved so, as the save dialog's option boxes would
// ask. An OUT ending in .ppm, .pgm or .pam receives the document's merged
// pixels as Netpbm instead.
//
// Nobody sits at the keyboard: the alerts the program would show go to
// standard error, answered with their first button, and nothing waits for
// an answer.
//
// Status: 0 done; 1 a usage error or an OUT the document cannot take; 2 the
// program refused IN or the save, with the alert's text on standard error.
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "devtools/kqconvert/DocumentFiles.h"
#include "formats/FileFormatRegistry.h"
#include "formats/FormatsStartup.h"
#include "formats/JPEGFormat.h"
#include "formats/NativeFormat.h"
#include "framework/documents/Document.h"
#include "framework/documents/DocumentServices.h"
#include "imagedata/BlendIfTables.h"
#include "imagedata/PlaneRows.h"
#include "imagedata/SharedBufferPool.h"
#include "imagedata/VMHousekeeping.h"
#include "imagedata/VMStartup.h"
#include "imagedata/document/ImageDocument.h"
#include "pixels/NoiseBuffer.h"
#include "platform/kernel/Drive.h"
#include "platform/kernel/Module.h"
#include "platform/kernel/Path.h"
#include "toolbox/EngineServices.h"
#include "toolbox/Failure.h"
#include "toolbox/FileAndResourceLayer.h"
#include "toolbox/ResourceManager.h"
#include "toolbox/StringList.h"

namespace {

constexpr int64_t kMemoryBudget = int64_t(256) << 20;

int Usage() {
  std::fprintf(stderr, "usage: kqconvert IN OUT [quality=0..6]\n");
  return 1;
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

// The program's surroundings: failures, the resource libraries when they lie
// beside the tool, a scratch folder for the virtual memory, the compositing
// tables and the format registry.
class Environment {
 public:
  bool Start() {
    InitFailureHandling();
    GetEngineServiceHooks().showAlertChecked = [](int16_t alert) {
      std::fprintf(stderr, "kqconvert: alert %d\n", int(alert));
      return 1;
    };
    DocumentServices& documents = GetDocumentServices();
    documents.runAlert = [](int16_t alert, const std::array<std::string, 4>& parameters) {
      std::string text;
      for (const std::string& parameter : parameters)
        if (!parameter.empty()) text += " \"" + parameter + "\"";
      std::fprintf(stderr, "kqconvert: alert %d%s\n", int(alert), text.c_str());
      // Writing over the old file for want of room is the user's choice
      // alone; the tool never makes it.
      return alert == kReplaceToMakeRoomAlert ? 2 : 1;
    };
    FailureServices().runAlert = [](int16_t alert) {
      std::fprintf(stderr, "kqconvert: alert %d\n", int(alert));
      return 1;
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
    }
    std::string pattern = (std::filesystem::temp_directory_path() / "kqconvert-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) return false;
    scratch_ = pattern;
    MapDriveToFolder('S', scratch_);
    GetVMStartupServices().applicationMemory = [] { return kMemoryBudget; };
    FailureFrame frame;
    const bool started = frame.Try([] {
      VMSetUp("S:\\", "");
      InstallVMCleanUpCommands();
      InitSharedBufferPool();
      InstallNoiseBuffer();
      InitCompositing();
      InstallFileFormats();
      BuildFileFormatRegistry();
    });
    if (!started) frame.Catch();
    frame.Pop();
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
  FailureFrame frame;
  const bool ended = frame.Try(body);
  if (!ended) frame.Catch();
  frame.Pop();
  return ended;
}

// Saves as the program's Save does, in the format OUT's extension names.
bool Save(TImageDocument& document, const std::string& hostPath, int quality) {
  const int16_t index = WritingFormatForExtension(document, ExtensionOf(hostPath));
  if (index < 0) return false;
  if (auto* jpeg = dynamic_cast<TJPEGFormat*>(GetFileFormat(index)); jpeg != nullptr && quality >= 0)
    jpeg->SetQuality(int16_t(quality));
  return SaveDocumentFile(document, ProgramPath(hostPath), index);
}

// The merged pixels as Netpbm: PGM for one colour channel, PPM for RGB and
// indexed documents (through the colour table), PAM for the colour channels
// of any mode. 16-bit documents give 16-bit samples.
bool WriteNetpbm(TImageDocument& document, const std::string& hostPath) {
  const std::string extension = ExtensionOf(hostPath);
  const ImageMode mode = document.Mode();
  const int16_t colours = std::max<int16_t>(document.ColorChannelCount(), 1);
  const bool indexed = mode == kModeIndexed;
  int samples = colours;
  if (extension == "ppm") {
    if (mode != kModeRGB && !indexed) return false;
    samples = 3;
  } else if (extension == "pgm") {
    if (colours != 1 || indexed) return false;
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
  std::ofstream out(hostPath, std::ios::binary);
  const int maxValue = depth == 16 ? 65535 : 255;
  if (extension == "pam") {
    const char* tuple = samples == 1 ? "GRAYSCALE" : samples == 3 ? "RGB" : samples == 4 ? "CMYK" : "CHANNELS";
    out << "P7\nWIDTH " << width << "\nHEIGHT " << height << "\nDEPTH " << samples << "\nMAXVAL " << maxValue
        << "\nTUPLTYPE " << tuple << "\nENDHDR\n";
  } else {
    out << (samples == 1 ? "P5" : "P6") << "\n" << width << " " << height << "\n" << maxValue << "\n";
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
    out.write(reinterpret_cast<const char*>(line.data()), std::streamsize(line.size()));
  }
  return bool(out);
}

}  // namespace

int main(int argc, char** argv) {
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
  ImageDocumentHolder document;
  if (!Run([&] { document = OpenDocumentFile(ProgramPath(in)); })) return 2;
  const std::string extension = ExtensionOf(out);
  if (extension == "ppm" || extension == "pgm" || extension == "pam") {
    bool written = false;
    if (!Run([&] { written = WriteNetpbm(*document, out); })) return 2;
    if (!written) {
      std::fprintf(stderr, "kqconvert: %s cannot hold this document's pixels\n", out.c_str());
      return 1;
    }
    return 0;
  }
  bool saved = false;
  if (!Run([&] { saved = Save(*document, out, quality); })) return 2;
  if (!saved) {
    std::fprintf(stderr, "kqconvert: no format of %s's extension can hold this document\n", out.c_str());
    return 1;
  }
  return 0;
}
