#pragma once
// Whether an image can show the transparency background through its layers.
class TLayeredImage;

// True when none of the visible layers is a plain opaque one (normal mode,
// full opacity, no transparency).
bool LayersShowBackground(const TLayeredImage& image);
