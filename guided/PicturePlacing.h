#pragma once
// Placing a photo file into the current photo: the file is opened as a
// second document (its windows never shown), merged into one layer, shrunk
// to fit inside the current photo keeping its proportions, and copied into
// the current photo as a new layer, centred; the second document then goes.
// Without a photo open the file opens as a photo of its own.
#include <cstdint>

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
