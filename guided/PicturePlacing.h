#pragma once
// Placing a photo file into the current photo: the file is opened as a
// second document (its windows never shown), merged into one layer, shrunk
// to fit inside the current photo keeping its proportions, and copied into
// the current photo as a new layer, centred; the second document then goes.
// Without a photo open the file opens as a photo of its own.
#include <cstdint>

#include <functional>
#include <string>

#include "toolbox/CountedString.h"
#include "toolbox/FileSpec.h"
#include "toolbox/LongRect.h"
#include "guided/GuidedAlerts.h"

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

// The one fitting of a picture into a room, both sizes (v, h): the room's
// side that is relatively too long shrinks to the picture's proportions
// (integer products and divisions, truncating; at least 1).
LongPoint FitSizeToAspect(LongPoint picture, LongPoint room);
// The size (v, h) a photo of the size takes inside the room: unchanged when
// it fits, else fitted to the room.
LongPoint FitPhotoSize(LongPoint photo, LongPoint room);
// Told the name of each step of the template chain as it runs ("place",
// "fit", "copy", "open", "paste", "deselect", "ready").
std::function<void(const char* step)>& PlacingStepObserver();

class TCommandBase;
class TImageDocument;
class TRasterView;

constexpr int32_t kTemplateReadyCommand = 10990;

// Set by the activities while a picture is being placed.
bool& GuidedPlacingFlag();

// The target keeps its centre and takes the source's proportions (the
// fitted length of the shrunk side, halved, to each side of the middle).
void FitRectToAspect(const LongRect& source, LongRect& target);

// Makes the first layer of that name (case counts) current; nothing when the
// photo has none.
void SelectLayerNamed(TImageDocument* document, const CountedString& name);

// The template chains: the photo of the view is flattened, selected whole,
// sized to the template's photo rectangle fitted to its proportions and
// copied; then a step runner (every 10 ticks) opens the template as a new
// untitled photo with its layer named as guide string 46 current, pastes
// the copy into the fitted rectangle, drops the selection (1016) and posts
// guide command 10990. The name is found under the templates' folder, after
// guide string 45 (the first) or in the subfolder guide string 48 (the
// second); templates missing give alert 10028. Post the command returned.
TCommandBase* NewTemplatePlaceCommand(TRasterView* view, const std::string& name, const LongRect& rectangle);
TCommandBase* NewTemplatePlaceCommandInFolder(TRasterView* view, const std::string& name, const LongRect& rectangle);

// The photo document, flattened and sized to the rectangle (its proportions
// are the caller's), goes into the active photo centred in the rectangle, on
// a new layer named as given above the photo's place (the layer named as
// guide string 119; else above the lowest layer). The photo document stays.
void PlacePhotoDocumentInRect(TImageDocument* photo, const LongRect& rectangle, const CountedString& layerName);
