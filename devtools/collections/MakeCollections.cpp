// make_collections ROOT LIBRARY_FOLDER
//
// Paints the guided interface's collections and saves them through the
// program's own formats under ROOT: Backgrounds/ (flat JPEG pictures, a
// subfolder for each category), Decorations/ (native layered files of one
// layer with transparency, under Portrait/ and Landscape/) and Templates/
// (native layered files: the art, the photo's place and what lies over the
// photo). Into LIBRARY_FOLDER it writes the thumbnail of every picture in the
// program's picture form and Thumbnails.kqr, the resource source of the
// thumbnail library (each picture named after its file, upper-cased), which
// the build compiles with kqrc.
//
// Status: 0 done, 1 a usage error, 2 a picture could not be saved.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "devtools/collections/Artwork.h"
#include "devtools/collections/Pages.h"
#include "devtools/kqconvert/DocumentFiles.h"
#include "formats/FileFormatRegistry.h"
#include "formats/FormatsStartup.h"
#include "formats/JPEGFormat.h"
#include "formats/NativeFormat.h"
#include "guided/thumbnails/ThumbnailPicture.h"
#include "imagedata/BlendIfTables.h"
#include "imagedata/PlaneRows.h"
#include "imagedata/SharedBufferPool.h"
#include "imagedata/VMHousekeeping.h"
#include "imagedata/VMStartup.h"
#include "imagedata/document/ImageDocument.h"
#include "imagedata/document/ImageDocumentHooks.h"
#include "imagedata/document/LayeredImage.h"
#include "imagedata/document/Sheet.h"
#include "imagedata/document/SheetOptions.h"
#include "pixels/NoiseBuffer.h"
#include "platform/kernel/Drive.h"
#include "platform/kernel/Module.h"
#include "platform/kernel/Path.h"
#include "toolbox/EngineServices.h"
#include "toolbox/Failure.h"
#include "toolbox/FileAndResourceLayer.h"
#include "toolbox/FileObject.h"
#include "toolbox/MemorySettings.h"
#include "toolbox/ResourceManager.h"
#include "toolbox/StringList.h"

namespace fs = std::filesystem;

namespace {

// The JPEG quality index of the backgrounds (0 to 6).
constexpr int16_t kBackgroundQuality = 5;

// The engine's memory, formats and compositing, without a screen.
class Environment {
 public:
  // The order of these steps matters: failure handling comes first because the guarded block at
  // the end relies on it, and the scratch drive must exist before the virtual memory is set up on
  // it. A false result still leaves the destructor to clear up whatever was made.
  bool Start() {
    InitFailureHandling();
    // With no screen to ask on, an alert is printed and answered with 1, so a run never waits for
    // a person.
    GetEngineServiceHooks().showAlertChecked = [](int16_t alert) {
      std::fprintf(stderr, "make_collections: alert %d\n", int(alert));
      return 1;
    };
    FailureServices().runAlert = [](int16_t alert) {
      std::fprintf(stderr, "make_collections: alert %d\n", int(alert));
      return 1;
    };
    first_ = LoadLibrary("KQ1.DLL");
    second_ = LoadLibrary("KQ2.DLL");
    // Start goes on without the two modules; the resource layer and string lists are then simply
    // not set up.
    if (first_ != nullptr && second_ != nullptr) {
      InitResourceLayer(first_, second_, nullptr);
      LoadStringListBases();
    }
    // mkdtemp overwrites the six X's in this very buffer, so afterwards the string holds the real
    // folder name. It is copied to scratch_ only on success, which keeps the destructor from
    // deleting a folder that was never made.
    std::string pattern = (fs::temp_directory_path() / "make-collections-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) return false;
    scratch_ = pattern;
    MapDriveToFolder('S', scratch_);
    GetVMStartupServices().applicationMemory = [] { return int64_t(256) << 20; };
    // IgnoreFailure gives true when the block ran to its end and false when a step raised a
    // failure. The destructor takes the engine down only for true.
    vm_ = IgnoreFailure([] {
      VMSetUp("S:\\", "");
      InstallVMCleanUpCommands();
      InitSharedBufferPool();
      InstallNoiseBuffer();
      InitCompositing();
      InstallFileFormats();
      BuildFileFormatRegistry();
    });
    return vm_;
  }
  // Takes things down in the reverse of Start's order: the buffer pool before the virtual memory
  // it was set up after, and the scratch folder last, when the drive no longer points to it. The
  // error code form of remove_all keeps a failed deletion from throwing out of a destructor.
  ~Environment() {
    if (vm_) {
      DisposeSharedBufferPool();
      RemoveVMCleanUpCommands();
      VMShutDown();
    }
    UnmapDrive('S');
    std::error_code ec;
    if (!scratch_.empty()) fs::remove_all(scratch_, ec);
  }

 private:
  HMODULE first_ = nullptr;
  HMODULE second_ = nullptr;
  std::string scratch_;
  bool vm_ = false;
};

// One channel of the canvas (0 red, 1 green, 2 blue, 3 alpha), rows top first.
std::vector<uint8_t> ChannelOf(const std::vector<uint8_t>& rgba, int channel) {
  // Four bytes make a pixel, so channel 2 of pixel 3 is read from byte 4 * 3 + 2 = 14.
  std::vector<uint8_t> plane(rgba.size() / 4);
  for (size_t i = 0; i < plane.size(); ++i) plane[i] = rgba[4 * i + size_t(channel)];
  return plane;
}

// Makes an empty 8-bit RGB document that will be saved at the path. The file object is released
// into the document call, so the caller holds only the document. The channels are allocated here,
// before either save function asks for planes to copy into.
ImageDocumentHolder NewDocument(const std::string& path, int width, int height, bool layered) {
  auto file = NewOpenFileObject(layered ? kNativeFileType : FourCC("JPEG"), 0, true, kResourceUnused, false, false);
  file->SetName(path);
  ImageDocumentHolder document(static_cast<TImageDocument*>(NewImageDocument(file.release(), -1)));
  // The size goes in as height, then width: a picture 600 wide and 400 high is passed as {400,
  // 600}.
  document->SetImageAttributes({height, width}, kModeRGB, 8, 3, kMemFullErr);
  document->AllocateChannels(true, layered);
  return document;
}

// Only red, green and blue are written; the canvas's alpha is dropped, so a flat picture should be
// painted opaque.
void SaveFlat(const Canvas& canvas, const std::string& path) {
  ImageDocumentHolder document = NewDocument(path, canvas.Width(), canvas.Height(), false);
  const std::vector<uint8_t> rgba = canvas.ToRgba8();
  ChannelPlanes planes;
  document->GetTargetChannelRefs(planes);
  for (int c = 0; c < 3; ++c)
    CopyPlaneRowsIn(*planes[c], document->BoundsRef(), ChannelOf(rgba, c).data(), canvas.Width());
  document->InvalidateAllChannels(false);
  const int16_t format = WritingFormatForExtension(*document, "jpg");
  // The quality is set on the format object because the save below is given only the format's
  // number.
  if (auto* jpeg = dynamic_cast<TJPEGFormat*>(GetFileFormat(format))) jpeg->SetQuality(kBackgroundQuality);
  // A negative number means no format was found, and the test order then skips the save. Either
  // case is raised as a failure, which main catches and turns into status 2.
  if (format < 0 || !SaveDocumentFile(*document, path, format)) RaiseFailure(kParamErr, 0);
}

// Needs at least one layer, and all layers the size of the first: the document takes its bounds
// from that one, and every plane is copied using those bounds.
void SaveLayered(const Artwork& art, const std::string& path) {
  const Canvas& first = art.layers.front().canvas;
  ImageDocumentHolder document = NewDocument(path, first.Width(), first.Height(), true);
  TLayeredImage& image = *document->GetLayeredImage();
  for (size_t i = 0; i < art.layers.size(); ++i) {
    const Layer& layer = art.layers[i];
    SheetOptions options;
    ResetLayerOptions(options);
    options.SetName(CountedString(layer.name));
    SheetRef sheet;
    NewSheetFromOptions(sheet, *document, options, true, false, false);
    const std::vector<uint8_t> rgba = layer.canvas.ToRgba8();
    for (int16_t c = 0; c < 3; ++c)
      CopyPlaneRowsIn(*sheet->GetColorRef(c, kLivePlanes), document->BoundsRef(), ChannelOf(rgba, c).data(),
                      layer.canvas.Width());
    // The alpha becomes the sheet's transparency. The colours are straight, not multiplied by it,
    // so they are copied as they are.
    CopyPlaneRowsIn(*sheet->GetTransparencyRef(kLivePlanes), document->BoundsRef(), ChannelOf(rgba, 3).data(),
                    layer.canvas.Width());
    // Each layer goes in at its index in the list, the same bottom to top order in which Flattened
    // lays them.
    image.InsertLayer(int16_t(i), sheet, 0);
  }
  // The index refers to art.layers, so it can be set only once the loop has inserted them all.
  image.SetCurrentLayer(int16_t(art.current), false);
  document->InvalidateAllChannels(false);
  const int16_t format = WritingFormatForExtension(*document, "kqd");
  if (format < 0 || !SaveDocumentFile(*document, path, format)) RaiseFailure(kParamErr, 0);
}

// The picture laid together, transparent parts over a light checkerboard so
// that the thumbnail shows them.
Canvas Flattened(const Artwork& art) {
  const Canvas& first = art.layers.front().canvas;
  Canvas out(first.Width(), first.Height());
  // The opaque base lets Thumbnail average the colours without looking at alpha. The squares are 8
  // pixels wide: at (4, 4) the sum is 0 and the square white, at (12, 4) it is 1 and grey.
  out.Paint([](float x, float y) {
    const bool dark = (int(x / 8) + int(y / 8)) % 2 != 0;
    return Hex(dark ? 0xd9d9d9 : 0xffffff);
  });
  for (const Layer& layer : art.layers) out.Over(layer.canvas);
  return out;
}

// The thumbnail: the picture reduced (averaging the pixels each covers) to
// the size the grids draw it, 50 on its longer side.
DisplayImage Thumbnail(const Canvas& picture) {
  // Neither side may be zero, as both are divided by below.
  const int w = picture.Width(), h = picture.Height();
  DisplayImage image;
  // The longer side gets the full box and the other is scaled, rounding down: 600 x 400 becomes 50
  // x 33. The lower limit of 1 keeps a very narrow picture from vanishing.
  image.width = h < w ? kThumbnailBox : std::max(1, w * kThumbnailBox / h);
  image.height = w < h ? kThumbnailBox : std::max(1, h * kThumbnailBox / w);
  if (w == h) image.width = image.height = kThumbnailBox;
  // Rows of 24-bit pixels are padded to a multiple of four bytes: 50 pixels need 150 bytes and
  // take (1200 + 31) / 32 * 4 = 152.
  image.rowBytes = (image.width * 24 + 31) / 32 * 4;
  image.pixels.assign(size_t(image.rowBytes) * size_t(image.height), 0);
  for (int ty = 0; ty < image.height; ++ty)
    for (int tx = 0; tx < image.width; ++tx) {
      // Neighbouring spans share their ends, so a reduced picture has each pixel counted once:
      // with w = 600 and a width of 50, column 1 covers 12 up to 24. Where the picture is smaller
      // than the thumbnail, the span still holds one pixel, which keeps n above zero.
      const int x0 = tx * w / image.width, x1 = std::max(x0 + 1, (tx + 1) * w / image.width);
      const int y0 = ty * h / image.height, y1 = std::max(y0 + 1, (ty + 1) * h / image.height);
      float r = 0, g = 0, b = 0;
      for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
          r += picture.At(x, y).r;
          g += picture.At(x, y).g;
          b += picture.At(x, y).b;
        }
      const float n = float((x1 - x0) * (y1 - y0));
      uint8_t* out = image.pixels.data() + size_t(ty) * size_t(image.rowBytes) + size_t(tx) * 3;
      // Bytes are stored blue, green, red. Clamping before the conversion stops a sum slightly
      // over 1 from wrapping round in the byte.
      out[0] = uint8_t(std::lround(Clamp01(b / n) * 255));
      out[1] = uint8_t(std::lround(Clamp01(g / n) * 255));
      out[2] = uint8_t(std::lround(Clamp01(r / n) * 255));
    }
  return image;
}

// Changes only a to z, whatever the locale; digits, dots and other bytes stay as they are.
std::string Upper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return text;
}

}  // namespace

// Paints and saves one recipe at a time and stops at the first failed save, leaving the files
// already written. The environment is declared before the pictures and documents, so it outlives
// them.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_collections ROOT LIBRARY_FOLDER\n");
    return 1;
  }
  const fs::path root = fs::absolute(argv[1]), library = fs::absolute(argv[2]);
  Environment environment;
  if (!environment.Start()) {
    std::fprintf(stderr, "make_collections: the engine's memory could not be set up\n");
    return 2;
  }
  std::error_code ec;
  fs::create_directories(library, ec);
  std::ofstream source(library / "Thumbnails.kqr");
  source << "# The thumbnail library of the guided collections, written by make_collections:\n"
            "# a picture for each file, named after it (upper-cased).\n\n";
  // Numbers only the recipes that have a thumbnail, so the ids run from 1 without gaps and follow
  // the order of the recipes.
  int16_t id = 1;
  std::vector<Recipe> recipes = CollectionRecipes();
  for (Recipe& page : PageRecipes()) recipes.push_back(std::move(page));
  for (const Recipe& recipe : recipes) {
    const fs::path folder = root / recipe.folder;
    fs::create_directories(folder, ec);
    const fs::path file = folder / recipe.file;
    // The engine's save takes a path in the program's own form, while the thumbnail streams below
    // use host paths.
    const std::string path = HostPathToProgram(file.string());
    const Artwork art = recipe.paint();
    // A single layer without a name marks a flat picture. A single named layer is still saved as a
    // layered file, which keeps its transparency.
    const bool flat = art.layers.size() == 1 && art.layers.front().name.empty();
    if (!IgnoreFailure([&] {
          if (flat)
            SaveFlat(art.layers.front().canvas, path);
          else
            SaveLayered(art, path);
        })) {
      std::fprintf(stderr, "make_collections: %s could not be saved\n", file.c_str());
      return 2;
    }
    if (!recipe.thumbnail) continue;
    // The handle belongs to this loop: its bytes are written out first, then it is disposed of.
    MemoryHandle picture = NewThumbnailPicture(Thumbnail(Flattened(art)));
    if (picture == nullptr) return 2;
    const std::string pictureName = std::to_string(id) + ".pict";
    std::ofstream(library / pictureName, std::ios::binary)
        .write(HandleData<const char>(picture), GetHandleLogicalSize(picture));
    DisposeMemoryHandle(picture);
    // The id ties the entry to its picture: a file Sea.jpg with id 7 is listed as SEA.JPG and
    // points to 7.pict.
    source << "resource 'PICT' " << id << " named \"" << Upper(recipe.file) << "\" { file \"" << pictureName
           << "\" }\n";
    ++id;
  }
  // A stream remembers an earlier error, so a Thumbnails.kqr that could not be opened is reported
  // here, after the pictures have been saved.
  return source.good() ? 0 : 2;
}
