#pragma once
// The pages the guided activities put a photo on: the calendar pages (with
// and without a month, two styles, six layouts, two papers) and the two
// folded cards. Their photo rectangles are those of the program's string
// lists 10001 (calendar pages) and 10002 (card parts).
#include <vector>

#include "devtools/collections/Artwork.h"

std::vector<Recipe> PageRecipes();
