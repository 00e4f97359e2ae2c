/*
 * Turns a photo file into a small picture and places such pictures in grid cells.
 * MakeThumbnailPicture opens the file as a document, MakeDisplayImage reduces its merged pixels to
 * a blue, green, red image, and NewThumbnailPicture packs that into a memory block with its
 * headers. The document is needed only until the pixels are copied and is freed on the way out.
 * DrawThumbnailPicture is the separate drawing side and works from the picture's own frame.
 */
#include "guided/thumbnails/ThumbnailPicture.h"

#include <algorithm>
#include <cstring>

#include "framework/documents/FileFormatServices.h"
#include "imagedata/ChannelPlanes.h"
#include "imagedata/PlaneRows.h"
#include "imagedata/document/ImageDocument.h"
#include "imagedata/document/RenderCache.h"
#include "appframe/WindowAndDialogServices.h"
#include "toolbox/Failure.h"
#include "toolbox/FileObject.h"
#include "toolbox/Picture.h"

namespace {

constexpr int32_t kPixelsPerMetre = 18288;
constexpr int32_t kInfoHeaderBytes = 40;

// Stores the low 16 bits, low byte first; higher bits are dropped.
void PutWord(uint8_t* at, int32_t value) {
  at[0] = uint8_t(value & 0xFF);
  at[1] = uint8_t((value >> 8) & 0xFF);
}

// Low byte first: 40 is stored as the bytes 40, 0, 0, 0.
void PutLong(uint8_t* at, int32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = uint8_t((uint32_t(value) >> (8 * i)) & 0xFF);
}

// Frees a document opened for its picture, whatever happens.
class DocumentHolder {
 public:
  explicit DocumentHolder(TBaseDocument* document) : document_(document) {}
  ~DocumentHolder() {
    if (document_ != nullptr) document_->Free();
  }
  // A copy would free the same document twice.
  DocumentHolder(const DocumentHolder&) = delete;
  DocumentHolder& operator=(const DocumentHolder&) = delete;

 private:
  TBaseDocument* document_;
};

}  // namespace

bool MakeDisplayImage(TImageDocument& document, DisplayImage& image) {
  image = DisplayImage{};
  const LongRect bounds = document.BoundsRef();
  const int64_t width = bounds.right - bounds.left, height = bounds.bottom - bounds.top;
  if (width <= 0 || height <= 0) return false;
  int64_t w = std::min<int64_t>(width, kDisplayImageSide), h = std::min<int64_t>(height, kDisplayImageSide);
  // The longer side sets the scale and the shorter follows: 3000 x 2000 becomes 128 x 85, while
  // 100 x 60 stays as it is. A 4000 x 20 strip would come to a height of 0, so the shorter side is
  // held at 1 or more.
  if (width >= height)
    h = std::max<int64_t>(1, height * w / width);
  else
    w = std::max<int64_t>(1, width * h / height);
  ChannelPlanes planes;
  document.GetFlattenedChannelRefs(planes, false);
  // An RGB photo small enough is taken pixel for pixel.
  if (w == width && h == height && document.Mode() == kModeRGB && document.Depth() == 8 && planes[0] && planes[1] &&
      planes[2]) {
    image.width = int32_t(w);
    image.height = int32_t(h);
    // Rounds the row up to a multiple of 4 bytes: 85 pixels take 255 bytes and get 256.
    image.rowBytes = (image.width * 24 + 31) / 32 * 4;
    image.pixels.assign(size_t(image.rowBytes) * size_t(image.height), 0);
    // The scratch plane has no row padding, unlike the image, so the two are indexed with
    // different row lengths.
    std::vector<uint8_t> plane(size_t(w) * size_t(h));
    // Channels come red, green, blue and the image wants the reverse, so channel c lands at byte 2
    // - c of each pixel.
    for (int c = 0; c < 3; ++c) {
      CopyPlaneRowsOut(*planes[c], bounds, plane.data(), int32_t(w));
      for (int32_t y = 0; y < image.height; ++y)
        for (int32_t x = 0; x < image.width; ++x)
          image.pixels[size_t(y) * size_t(image.rowBytes) + size_t(x) * 3 + size_t(2 - c)] =
              plane[size_t(y) * size_t(w) + size_t(x)];
    }
    return true;
  }
  TRenderCache cache;
  // The cache is asked for the reduced size directly, height before width.
  cache.Render(planes, document.CompositeChannel(), {int32_t(h), int32_t(w)}, &document, false);
  image.width = int32_t(w);
  image.height = int32_t(h);
  image.rowBytes = (image.width * 24 + 31) / 32 * 4;
  image.pixels.assign(size_t(image.rowBytes) * size_t(image.height), 0);
  // RGB pixels are taken as they are; other modes as the screen shows them.
  if (cache.Kind() == kRenderRGB && cache.Buffer() != nullptr && cache.Buffer()->data != nullptr) {
    // The rendered rows are read as packed, 3 bytes a pixel without padding, and red and blue
    // change places on the way.
    const auto* rgb = static_cast<const uint8_t*>(cache.Buffer()->data);
    for (int32_t y = 0; y < image.height; ++y) {
      uint8_t* out = image.pixels.data() + size_t(y) * size_t(image.rowBytes);
      const uint8_t* in = rgb + size_t(y) * size_t(image.width) * 3;
      for (int32_t x = 0; x < image.width; ++x) {
        out[3 * x] = in[3 * x + 2];
        out[3 * x + 1] = in[3 * x + 1];
        out[3 * x + 2] = in[3 * x];
      }
    }
    return true;
  }
  // Both sides are at most 128 here, so the casts to 16 bits lose nothing.
  const ShortRect rect{0, 0, int16_t(h), int16_t(w)};
  if (!cache.CopyOut(rect, &document, image.pixels.data())) {
    // The image already has its size and zeroed pixels, so it is reset to keep a failed copy from
    // passing as a black picture.
    image = DisplayImage{};
    return false;
  }
  return true;
}

MemoryHandle NewThumbnailPicture(const DisplayImage& image) {
  // The pixel vector must hold exactly rowBytes times height, because the copy below reads whole
  // rows from it. The 64 bytes kept below the 32-bit limit leave room for the two headers.
  const int64_t pixelBytes = int64_t(image.rowBytes) * image.height;
  if (image.width <= 0 || image.height <= 0 || image.width > INT16_MAX || image.height > INT16_MAX ||
      pixelBytes != int64_t(image.pixels.size()) || pixelBytes > INT32_MAX - 64)
    return nullptr;
  const int32_t total = kPictureHeaderBytes + kInfoHeaderBytes + int32_t(pixelBytes);
  MemoryHandle picture = NewMemoryHandle(total);
  if (picture == nullptr) return nullptr;
  uint8_t* out = HandleData<uint8_t>(picture);
  // Header fields not written below stay zero, among them the compression, where zero means plain
  // uncompressed rows.
  std::memset(out, 0, size_t(kPictureHeaderBytes + kInfoHeaderBytes));
  // Only the low 16 bits of the size fit here. A full 128 x 128 image takes 384 * 128 + 50 = 49202
  // bytes, which still fits.
  PutWord(out + 0, total & 0xFFFF);
  PutWord(out + 2, 0);
  PutWord(out + 4, 0);
  PutWord(out + 6, image.height);
  PutWord(out + 8, image.width);
  uint8_t* info = out + kPictureHeaderBytes;
  PutLong(info + 0, kInfoHeaderBytes);
  PutLong(info + 4, image.width);
  // A positive height marks a bitmap as bottom-up, which the row order below has to match.
  PutLong(info + 8, image.height);
  PutWord(info + 12, image.planes);
  PutWord(info + 14, image.bitsPerPixel);
  PutLong(info + 24, kPixelsPerMetre);
  PutLong(info + 28, kPixelsPerMetre);
  // Bottom-up: the last row first.
  uint8_t* rows = info + kInfoHeaderBytes;
  for (int32_t y = 0; y < image.height; ++y)
    std::memcpy(rows + size_t(y) * size_t(image.rowBytes),
                image.pixels.data() + size_t(image.height - 1 - y) * size_t(image.rowBytes), size_t(image.rowBytes));
  return picture;
}

MemoryHandle MakeThumbnailPicture(const FileSpec& file) {
  std::string path;
  if (!IgnoreFailure([&] { path = FileSpecToPath(file); })) return nullptr;
  int16_t format = 0;
  if (path.find(".JPG") != std::string::npos || path.find(".jpg") != std::string::npos)
    format = std::max<int16_t>(FindFileFormatByName("JPEG"), 0);
  MemoryHandle picture = nullptr;
  // A file that cannot be opened gives no picture and no failure.
  IgnoreFailure([&] {
    TBaseDocument* opened = OpenFileWithFormat(path, format);
    // The holder takes the document before its class is tested, so one that is not an image
    // document is freed too, as is one whose rendering fails.
    DocumentHolder holder(opened);
    auto* document = dynamic_cast<TImageDocument*>(opened);
    DisplayImage image;
    if (document == nullptr || !MakeDisplayImage(*document, image)) return;
    picture = NewThumbnailPicture(image);
  });
  return picture;
}

// The longer side becomes 50, so small pictures are enlarged. A 128 x 85 frame gives 50 x 33 (85 *
// 50 / 128); in a cell 70 wide and 80 high at the origin it starts at left (70 + 2 - 50) / 2 = 11
// and top (80 - 14 - 33) / 2 = 16.
bool ThumbnailRectInCell(const ShortRect& frame, const ShortRect& cell, ShortRect& drawn) {
  const int32_t w = int32_t(frame.right) - frame.left, h = int32_t(frame.bottom) - frame.top;
  drawn = ShortRect{};
  if (w <= 0 || h <= 0) return false;
  const int32_t drawnHeight = h < w ? std::max(1, h * kThumbnailBox / w) : kThumbnailBox;
  const int32_t drawnWidth = w < h ? std::max(1, w * kThumbnailBox / h) : kThumbnailBox;
  const int32_t cellWidth = cell.right - cell.left, cellHeight = cell.bottom - cell.top;
  const int32_t left = cell.left + (cellWidth + 2 - drawnWidth) / 2;
  const int32_t top = cell.top + (cellHeight - kThumbnailCaption - drawnHeight) / 2;
  drawn = {int16_t(top), int16_t(left), int16_t(top + drawnHeight), int16_t(left + drawnWidth)};
  return true;
}

bool DrawThumbnailPicture(MemoryHandle picture, const ShortRect& cell) {
  if (picture == nullptr) return false;
  PictureInfo info;
  GetPictureInfo(picture, info);
  ShortRect drawn;
  // The answer depends on the frame alone; the drawing call reports nothing back.
  const bool placed = ThumbnailRectInCell(info.frame, cell, drawn);
  if (placed) DrawPictureInRect(picture, drawn);
  return placed;
}
