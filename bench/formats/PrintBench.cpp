// Printing a 2560 x 1600 photo to a PostScript file, ours against a peer
// doing the same from the same JPEG file:
//   ours:   the photo opened as the program opens it, then printed as File >
//           Print does to the "PostScript File" destination of a 300 dpi
//           PostScript printer on Letter paper (the page writer's image in
//           hexadecimal text, through the driver's pass-through, the job
//           spooled and then put in place of the file);
//   peer:   Ghostscript writing the same JPEG as a PostScript page
//           (viewjpeg.ps to the ps2write device: the JPEG decoded, the
//           image compressed again); ImageMagick's convert would do it in
//           one step, but Debian's security policy forbids it to write PS.
// Each side runs in a child process of its own, kRepetitions times taking
// turns; the figures are medians of the children's processor time (user and
// system) and of their peak memory: cpu_ms, peak_MB, gs_cpu_ms, gs_peak_MB
// and x_cpu_gs (ours over the peer's, below 1 is less work), with the load
// average beside them. LUMI_BENCH_OUTPUT=FOLDER keeps the last pages.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/LoadAverage.h"
#include "bench/PhotoLike.h"
#include "devtools/kqconvert/DocumentFiles.h"
#include "formats/FileFormatRegistry.h"
#include "formats/FormatsStartup.h"
#include "formats/printing/ImagePrintHandler.h"
#include "formats/printing/PrintManager.h"
#include "imagedata/SharedBufferPool.h"
#include "imagedata/VMHousekeeping.h"
#include "imagedata/VMStartup.h"
#include "imagedata/document/ImageDocument.h"
#include "operations/modes/OutputPictureRoutines.h"
#include "pixels/NoiseBuffer.h"
#include "imagedata/BlendIfTables.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/Printer.h"
#include "platform/kernel/Drive.h"
#include "platform/kernel/Path.h"
#include "toolbox/Failure.h"

namespace {

constexpr int kWidth = 2560;
constexpr int kHeight = 1600;
constexpr int kRepetitions = 11;

namespace fs = std::filesystem;

std::string Temp(const char* name) { return std::string("/tmp/lumi-print-bench-") + name; }
std::string ProgramPath(const std::string& host) { return HostPathToProgram(host); }

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// The source JPEG, made once from the photo.
bool MakeSource() {
  static const bool made = [] {
    const std::vector<uint8_t> photo = PhotoLike(kWidth, kHeight);
    {
      std::ofstream out(Temp("photo.ppm"), std::ios::binary);
      out << "P6\n" << kWidth << " " << kHeight << "\n255\n";
      out.write(reinterpret_cast<const char*>(photo.data()), std::streamsize(photo.size()));
    }
    const bool ok = std::system(("cjpeg -quality 90 " + Temp("photo.ppm") + " > " + Temp("photo.jpg")).c_str()) == 0;
    std::remove(Temp("photo.ppm").c_str());
    return ok;
  }();
  return made;
}

// Ours, in a child: opens the photo and prints it into the file.
bool PrintPhoto(const std::string& photo, const std::string& output) {
  InitFailureHandling();
  const std::string scratch = Temp("scratch");
  fs::create_directories(scratch);
  MapDriveToFolder('S', scratch);
  return IgnoreFailure([&] {
    VMSetUp("S:\\", "");
    InstallVMCleanUpCommands();
    InitSharedBufferPool();
    InstallNoiseBuffer();
    InitCompositing();
    InstallFileFormats();
    InstallOutputPictureRoutines();
    BuildFileFormatRegistry();
    PrinterDevice file;
    file.name = kFilePrinterName;
    file.isDefault = true;
    file.toFile = true;
    SetTestPrinters({file});
    ImageDocumentHolder document = OpenDocumentFile(ProgramPath(photo));
    const std::string target = ProgramPath(output);
    SetPrinterFromDialog(CreateDC("WINSPOOL", kFilePrinterName, target.c_str(), nullptr), 1, 1, 1);
    TImagePrintHandler handler;
    handler.InitImagePrintHandler(nullptr, document.get());
    handler.UpdateFromPrinter();
    handler.PrintPages(1, 1);
  });
}

struct ChildFigures {
  double cpu = 0;
  double peakMB = 0;
  bool ok = false;
};

template <class Body>
ChildFigures InChild(Body&& body) {
  ChildFigures figures;
  const pid_t child = fork();
  if (child == 0) _exit(body() ? 0 : 1);
  int status = 0;
  rusage usage{};
  if (child < 0 || wait4(child, &status, 0, &usage) != child) return figures;
  auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) * 1e-6; };
  figures.cpu = seconds(usage.ru_utime) + seconds(usage.ru_stime);
  figures.peakMB = double(usage.ru_maxrss) / 1024.0;
  figures.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return figures;
}

std::string ViewJpeg() {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator("/usr/share/ghostscript", ec)) {
    const fs::path script = entry.path() / "lib" / "viewjpeg.ps";
    if (fs::exists(script)) return script.string();
  }
  return {};
}

void PrintToPostScriptFile(benchmark::State& state) {
  bool ok = MakeSource();
  const std::string script = ViewJpeg();
  ok = ok && !script.empty();
  const std::string gs = "exec gs -q -dNOSAFER -dBATCH -dNOPAUSE -sDEVICE=ps2write -sOutputFile=" + Temp("gs.ps") +
                         " " + script + " -c '(" + Temp("photo.jpg") + ") viewJPEG' >/dev/null 2>&1";
  for (auto _ : state) {
    std::vector<double> mine, minePeak, theirs, theirPeak;
    for (int i = 0; i < kRepetitions && ok; ++i) {
      const ChildFigures ours = InChild([&] { return PrintPhoto(Temp("photo.jpg"), Temp("ours.ps")); });
      const ChildFigures peer = InChild([&] { return execl("/bin/sh", "sh", "-c", gs.c_str(), nullptr) == 0; });
      ok = ours.ok && peer.ok;
      mine.push_back(ours.cpu), minePeak.push_back(ours.peakMB);
      theirs.push_back(peer.cpu), theirPeak.push_back(peer.peakMB);
    }
    if (!ok) break;
    state.SetIterationTime(Median(mine));
    state.counters["Mpx/s"] = kWidth * double(kHeight) / 1e6 / Median(mine);
    state.counters["cpu_ms"] = Median(mine) * 1e3;
    state.counters["peak_MB"] = Median(minePeak);
    state.counters["gs_cpu_ms"] = Median(theirs) * 1e3;
    state.counters["gs_peak_MB"] = Median(theirPeak);
    state.counters["x_cpu_gs"] = Median(mine) / Median(theirs);
    ReportLoad(state);
  }
  // LUMI_BENCH_OUTPUT=FOLDER keeps the last pages there, for comparing
  // renderings between versions.
  const char* keep = std::getenv("LUMI_BENCH_OUTPUT");
  for (const char* name : {"ours.ps", "gs.ps"}) {
    std::error_code ec;
    if (keep != nullptr && *keep) fs::copy_file(Temp(name), fs::path(keep) / name, fs::copy_options::overwrite_existing, ec);
    std::remove(Temp(name).c_str());
  }
  if (!ok) state.SkipWithError("a run failed (are cjpeg and Ghostscript there?)");
}
BENCHMARK(PrintToPostScriptFile)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
