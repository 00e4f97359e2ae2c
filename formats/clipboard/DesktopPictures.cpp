/*
 * Converts packed DIB bytes to TIFF and JPEG bytes, and TIFF, JPEG and BMP bytes to a DIB, each
 * time by way of a temporary image document. TIFF passes through streams on memory handles, JPEG
 * and BMP through a scratch file. The conversions run inside Guarded, so a raised failure reaches
 * the caller as false, and each assigns its output last, so a failed one leaves it alone.
 * RegisterDesktopPictureCodecs hands the functions to the clipboard.
 */
#include "formats/clipboard/DesktopPictures.h"

#include <climits>
#include <memory>

#include "formats/FileFormatRegistry.h"
#include "formats/JPEGFormat.h"
#include "formats/TIFFFormat.h"
#include "formats/clipboard/ClipDocument.h"
#include "formats/clipboard/ClipboardRendering.h"
#include "formats/clipboard/DIBReader.h"
#include "formats/clipboard/ScrapHandler.h"
#include "framework/streams/StreamFactories.h"
#include "imagedata/document/ImageDocument.h"
#include "platform/kernel/Path.h"
#include "platform/kernel/UserFolders.h"
#include "platform/user/Clipboard.h"
#include "toolbox/Failure.h"
#include "toolbox/FileErrors.h"
#include "toolbox/FileObject.h"
#include "toolbox/Memory.h"

namespace {

// Runs the body; false when it raised (nothing is shown).
template <class Body>
bool Guarded(Body&& body) {
  // Pop runs on both paths, since the frame must come off whether the body raised or not; Catch
  // ends the failure first.
  FailureFrame frame;
  const bool done = frame.Try(body);
  if (!done) frame.Catch();
  frame.Pop();
  return done;
}

// Declared ahead of any scratch file in the conversions below, so the document is freed after it.
struct DocumentHolder {
  TImageDocument* document = NewClipDocument();
  ~DocumentHolder() { document->Free(); }
};

// The bytes in a memory handle read by the body.
template <class Body>
void ReadBytes(const PictureBytes& bytes, Body&& body) {
  MemoryHandle handle = NewMemoryHandle(int32_t(bytes.size()));
  FailIfNull(handle);
  std::copy(bytes.begin(), bytes.end(), HandleData(handle));
  TStreamReader* reader = NewHandleReadStream(handle);
  // Covers a raise in the body. It is unregistered before the normal release, or the reader and
  // handle could be freed twice.
  FailureCleanup release([&] {
    reader->Free();
    DisposeMemoryHandle(handle);
  });
  body(*reader);
  release.Unregister();
  reader->Free();
  DisposeMemoryHandle(handle);
}

// What the body writes, as bytes.
template <class Body>
PictureBytes WrittenBytes(Body&& body) {
  // Starts empty; the stream writer enlarges it, and its logical size at the end is the number of
  // bytes written.
  MemoryHandle handle = NewMemoryHandle(0);
  FailIfNull(handle);
  TStreamWriter* writer = NewHandleWriteStream(handle);
  FailureCleanup release([&] {
    writer->Free();
    DisposeMemoryHandle(handle);
  });
  body(*writer);
  writer->Free();
  PictureBytes bytes(HandleData(handle), HandleData(handle) + GetHandleLogicalSize(handle));
  release.Unregister();
  DisposeMemoryHandle(handle);
  return bytes;
}

// The program's clip rendered as a DIB, read back with the clip's own
// resolution: the DIB holds whole pixels per metre, which no longer give
// the exact pixels per inch.
void ReadClipDibInto(TImageDocument& document, const PictureBytes& dib) {
  // The bytes go into a handle whose size is an int32_t.
  if (dib.size() > size_t(INT32_MAX)) RaiseFailure(kDIBUnsupportedError, 0);
  ReadBytes(dib, [&](TStreamReader& reader) { ReadDIB(document, reader); });
  int32_t resolution = 0, reserved = 0;
  ImageMode mode = kModeRGB;
  LongPoint size;
  if (!GetClipInfoIfInternal(resolution, mode, reserved, size) || resolution <= 0) return;
  const LongRect& bounds = document.BoundsRef();
  // The size check keeps the resolution of a clip of other dimensions off this picture. Without
  // the replacement 300 pixels per inch, stored as 11811 per metre, would come back as about
  // 300.07.
  if (size.v == bounds.bottom - bounds.top && size.h == bounds.right - bounds.left) document.SetResolution(resolution);
}

// The DIB handed to the desktop's clipboard, which takes any size.
PictureBytes DibOf(TImageDocument& document) {
  ClipboardRenderer renderer;
  renderer.largestDib = kLargestDesktopDIB;
  HANDLE dib = RenderImageForClipboard(renderer, document, CF_DIB);
  if (dib == nullptr) RaiseFailure(kMemFullErr, 0);
  // This handle does not go to the clipboard, so it is freed here once its bytes are copied; if
  // the lock fails the result is empty.
  const auto* data = static_cast<const uint8_t*>(GlobalLock(dib));
  PictureBytes bytes;
  if (data != nullptr) bytes.assign(data, data + GlobalSize(dib));
  GlobalUnlock(dib);
  GlobalFree(dib);
  return bytes;
}

// A scratch file for the JPEG codec, which reads and writes files; gone
// when the holder goes.
class ScratchPicture {
 public:
  // The name is fixed for an extension, so two holders with the same one must not live at once.
  explicit ScratchPicture(const char* extension = "jpg", FourCharCode type = kJPEGFileType)
      : path_(HostPathToProgram(HostCacheFolder() + "/clipboard-picture." + extension)) {
    file_ = NewOpenFileObject(type, 0, true, kResourceUnused, false, false);
    file_->SetName(path_);
    file_->SetPermissions(kPermissionReadWrite, kPermissionRead);
    // Removes a file left from an earlier run; the result is ignored, as there may be none.
    file_->Delete();
    if (file_->Create() != 0 || file_->Open() != 0) RaiseFailure(kIOErr, 0);
  }
  ~ScratchPicture() {
    file_->CloseAll();
    file_->Delete();
  }
  TFileObject* File() { return file_.get(); }
  void Put(const PictureBytes& bytes) {
    int32_t count = int32_t(bytes.size());
    // Back to the start afterwards, where the codec begins to read.
    if (file_->SetPosition(0) != 0 || file_->Write(bytes.data(), count) != 0 || file_->SetPosition(0) != 0)
      RaiseFailure(kIOErr, 0);
  }
  PictureBytes Get() {
    int32_t size = 0;
    if (file_->GetSize(size) != 0 || file_->SetPosition(0) != 0) RaiseFailure(kIOErr, 0);
    PictureBytes bytes(static_cast<size_t>(size));
    int32_t count = size;
    if (file_->Read(bytes.data(), count) != 0 || count != size) RaiseFailure(kIOErr, 0);
    return bytes;
  }

 private:
  std::string path_;
  std::unique_ptr<TFileObject> file_;
};

std::unique_ptr<TJPEGFormat> NewJPEGFormat() {
  auto format = std::make_unique<TJPEGFormat>();
  // A separate instance does the work with the registered settings, so the registered format is
  // not bound to a temporary document.
  if (const TJPEGFormat* registered = RegisteredJPEGFormat()) format->CopySettingsFrom(*registered);
  return format;
}

}  // namespace

bool DibToTIFF(const PictureBytes& dib, PictureBytes& tiff) {
  return Guarded([&] {
    DocumentHolder held;
    ReadClipDibInto(*held.document, dib);
    tiff = WrittenBytes([&](TStreamWriter& writer) { WriteTIFF(*held.document, writer, TIFFWriteParameters{}); });
  });
}

bool TIFFToDib(const PictureBytes& tiff, PictureBytes& dib) {
  return Guarded([&] {
    DocumentHolder held;
    ReadBytes(tiff, [&](TStreamReader& reader) { ReadTIFF(*held.document, reader, nullptr, true); });
    dib = DibOf(*held.document);
  });
}

bool DibToJPEG(const PictureBytes& dib, PictureBytes& jpeg) {
  return Guarded([&] {
    DocumentHolder held;
    ReadClipDibInto(*held.document, dib);
    std::unique_ptr<TJPEGFormat> format = NewJPEGFormat();
    // No error is meant for display: raising is just the way out of the body, and Guarded turns it
    // into false.
    if (!format->CanWriteDocument(held.document, true)) RaiseFailure(kNoErr, 0);
    ScratchPicture scratch;
    format->WriteFile(held.document, scratch.File());
    jpeg = scratch.Get();
  });
}

bool JPEGToDib(const PictureBytes& jpeg, PictureBytes& dib) {
  return Guarded([&] {
    DocumentHolder held;
    std::unique_ptr<TJPEGFormat> format = NewJPEGFormat();
    ScratchPicture scratch;
    scratch.Put(jpeg);
    format->ReadFile(held.document, scratch.File());
    dib = DibOf(*held.document);
  });
}

bool BMPToDib(const PictureBytes& bmp, PictureBytes& dib) {
  return Guarded([&] {
    TFileFormatRegistry* registry = GetFileFormatRegistry();
    if (registry == nullptr) RaiseFailure(kDIBUnsupportedError, 0);
    DocumentHolder held;
    ScratchPicture scratch("bmp", 0);
    scratch.Put(bmp);
    // Type and creator are passed as 0, so the choice rests on the file's name, hence the bmp
    // extension, and on the file itself.
    const int16_t index = registry->FindReadingFormat(0, 0, scratch.File()->GetSpec().name, scratch.File());
    TFileFormat* format = index >= 0 ? registry->Get(index) : nullptr;
    if (format == nullptr) RaiseFailure(kDIBUnsupportedError, 0);
    // A duplicate reads, so the registered format keeps no tie to the temporary document.
    format->Duplicate()->ReadFile(held.document, scratch.File());
    dib = DibOf(*held.document);
  });
}

void RegisterDesktopPictureCodecs() {
  SetDesktopPictureCodecs({{"image/tiff", DibToTIFF, TIFFToDib},
                           {"image/jpeg", DibToJPEG, JPEGToDib},
                           {"image/bmp", nullptr, BMPToDib}});
}
