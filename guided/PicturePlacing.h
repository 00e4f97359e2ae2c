#pragma once
// Placing a photo file into the current photo: the file is opened as a
// second document (its windows never shown), merged into one layer, shrunk
// to fit inside the current photo keeping its proportions, and copied into
// the current photo as a new layer, centred; the second document then goes.
// Without a photo open the file opens as a photo of its own.
#include <cstdint>

#include <string>

#include "toolbox/CountedString.h"
#include "toolbox/FileSpec.h"
#include "toolbox/LongRect.h"

constexpr int16_t kTooManyLayersAlert = 10001;
constexpr int16_t kMostLayersForPlacing = 6;

// bounds: the rectangle (image pixels) to centre the photo in, none for the
// whole photo. asLayer without bounds refuses a photo of six layers or more
// (alert 10001).
void PlacePhotoFile(const FileSpec& file, const LongRect* bounds, bool asLayer);
inline void PlacePhotoAsLayer(const FileSpec& file) { PlacePhotoFile(file, nullptr, true); }
inline void PlacePhotoInBounds(const FileSpec& file, const LongRect& bounds) { PlacePhotoFile(file, &bounds, true); }

// Opens the file as a photo of its own once the command queue reaches it
// (a failure is shown as for any command).
void PostOpenPhotoFile(const FileSpec& file);

// The size (v, h) a photo of the size takes inside the room: unchanged when
// it fits, else shrunk keeping its proportions (integer arithmetic).
LongPoint FitPhotoSize(LongPoint photo, LongPoint room);

class TCommandBase;
class TImageDocument;
class TRasterView;

constexpr int16_t kTemplatesMissingAlert = 10028;
constexpr int32_t kTemplateReadyCommand = 10990;

// Set by the activities while a picture is being placed.
bool& GuidedPlacingFlag();

// The target keeps its centre and takes the source's proportions: the side
// that is relatively too long shrinks (integer arithmetic, truncating).
void FitRectToAspect(const LongRect& source, LongRect& target);

// Makes the first layer of that name (case counts) current; nothing when the
// photo has none.
void SelectLayerNamed(TImageDocument* document, const CountedString& name);

// The template chains: the photo of the view, flattened, goes into the
// template's photo rectangle keeping its proportions, on a layer named as
// guide string 46 above the photo's place; the template opens as a
// new untitled photo, and guide command 10990 follows once it is ready. The
// name is found under the templates' folder, after guide string 45 (the
// first) or in the subfolder guide string 48 (the second). Post the
// command returned.
TCommandBase* NewTemplatePlaceCommand(TRasterView* view, const std::string& name, const LongRect& rectangle);
TCommandBase* NewTemplatePlaceCommandInFolder(TRasterView* view, const std::string& name, const LongRect& rectangle);

// The photo document, flattened and sized to the rectangle (its proportions
// are the caller's), goes into the active photo centred in the rectangle, on
// a new layer named as given above the photo's place (the layer named as
// guide string 119; else above the lowest layer). The photo document stays.
void PlacePhotoDocumentInRect(TImageDocument* photo, const LongRect& rectangle, const CountedString& layerName);
