#pragma once
// Documents of more layers than the program's guided steps work with are
// merged into one layer after a revert or an open, and can be made
// untitled so the layered file they came from is not saved over.
#include <cstdint>

class TImageDocument;

// Layers at which a document is merged.
inline constexpr int16_t kTooManyLayers = 7;
inline constexpr int16_t kLayersMergedAlert = 10014;
// Change count of a document made untitled: it counts as changed.
inline constexpr int32_t kUntitledChangeCount = 10000;

// With 7 or more layers (or when forced): alert 10014 unless forced, every
// layer shown, the layers merged through Merge Layers on the document's
// view and the command committed; then, while makeUntitled is set, the
// document is made untitled and the flag cleared.
void FlattenWhenTooManyLayers(TImageDocument& document, bool forced, uint8_t& makeUntitled);
// A new untitled name, no file, change count 10000; nothing when the count
// is 10000 or more already.
void MakeDocumentUntitled(TImageDocument& document);
