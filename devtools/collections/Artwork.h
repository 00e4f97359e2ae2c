#pragma once
// The pictures of the guided collections: backgrounds (flat pictures saved
// as JPEG), decorations (one layer with transparency) and templates (layers:
// the art, the photo's place and what lies over the photo), each painted by
// a recipe.
#include <functional>
#include <string>
#include <vector>

#include "devtools/collections/Canvas.h"

struct Layer {
  std::string name;
  Canvas canvas;
};

struct Artwork {
  // The layers, lowest first; a flat picture has one layer without a name.
  std::vector<Layer> layers;
  // The layer made current in the saved document.
  int current = 0;
};

struct Recipe {
  // The folder under the collections' root, parts separated by '/'.
  std::string folder;
  // The file's name with its extension (.jpg flat, .kqd layered).
  std::string file;
  std::function<Artwork()> paint;
  // Whether the thumbnail library shows it (the pages the activities use
  // are never listed).
  bool thumbnail = true;
};

std::vector<Recipe> CollectionRecipes();
