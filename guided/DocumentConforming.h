#pragma once
// What the guided interface does with a document that was just opened or
// acquired: the product's own save format, 8-bit RGB, at most six layers
// and no plain background, and the running activity's check. Also the
// slide write's mark that the save path asks about.
#include <array>
#include <cstdint>
#include <string>
#include "guided/GuidedAlerts.h"

class TBaseDocument;
class TImageDocument;


// True when the document may stay open; false after the running activity
// refused it (alert 10017): the document is then closed and freed.
bool ConformOpenedDocument(TImageDocument* document);
// The document services' conforming hook: every image document opened.
bool ConformOpenedDocumentHook(TBaseDocument* document, const std::string& path);
// With a running activity: a document that carries the guide layer (guide
// string 46) is refused (alert 10017, closed and freed, false); one with
// two or more layers is merged and made untitled. True otherwise.
bool FlattenForActivity(TImageDocument* document);
// A document made by the guided templates: it has a layer named as guide
// string 46.
bool HasTemplateGuideLayer(const TImageDocument& document);

// While a slide is written the save flattens, keeps the colour channels
// only and asks for no previews.
bool& SlideWriteFlag();
bool GuidedSaveRunning();
bool GuidedSaveOptions(std::array<uint8_t, 3>& options);

// Fills the document services' conforming and guided-save entries.
void InstallDocumentConforming();
