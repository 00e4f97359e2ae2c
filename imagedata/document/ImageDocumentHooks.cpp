/*
 * Lets lower layers query an image document while holding only a TBaseDocument pointer. The hooks
 * and the two memory functions narrow that pointer with a dynamic_cast, so a null or a document of
 * another class yields a default (grayscale mode, an empty name or 0).
 */
#include "imagedata/document/ImageDocumentHooks.h"

#include "imagedata/document/ChannelOptions.h"
#include "imagedata/document/ImageDocument.h"
#include "toolbox/EngineServices.h"

namespace {
TImageDocument* ImageDocumentOf(TBaseDocument* document) { return dynamic_cast<TImageDocument*>(document); }
}  // namespace

void InstallImageDocumentHooks() {
  ChannelOptionsPrefsUnit();
  ImageDocumentHooks& hooks = GetImageDocumentHooks();
  hooks.imageMode = [](TBaseDocument* document) -> int16_t {
    const TImageDocument* image = ImageDocumentOf(document);
    return image != nullptr ? image->Mode() : int16_t(kModeGrayscale);
  };
  hooks.channelName = [](TBaseDocument* document, int16_t channel, CountedString& name) {
    // Cleared before the cast, so a document of another class leaves an empty name, not the
    // caller's old text.
    name = CountedString();
    if (const TImageDocument* image = ImageDocumentOf(document)) image->GetChannelName(channel, name);
  };
  // The hook's fourth argument is ignored; GetChannelName gets a fixed 2 instead.
  hooks.componentName = [](int16_t mode, int16_t index, CountedString& name, int16_t) {
    GetChannelName(mode, index, name, 2);
  };
}

TBaseDocument* NewImageDocument(TFileObject* file, int16_t formatIndex) {
  auto* document = new TImageDocument;
  document->Initialize(file, formatIndex);
  return document;
}

int32_t DocumentMemorySize(TBaseDocument* document) {
  const TImageDocument* image = ImageDocumentOf(document);
  return image != nullptr ? int32_t(image->GetMemorySize()) : 0;
}

int32_t DocumentPixelMemory(TBaseDocument* document) {
  const TImageDocument* image = ImageDocumentOf(document);
  return image != nullptr ? image->PixelMemoryUsed() : 0;
}
