#pragma once
// Channel sets between documents of different image modes: a layer or a
// selection dragged or copied into another document takes that document's
// mode. The source set's channels are listed by the source mode, converted
// into the destination mode where a conversion exists (grey, indexed and
// RGB sources into grey-like, RGB, bitmap and indexed destinations), and any
// destination channel still left takes the next unused source channel or
// the destination's empty value.
#include "imagedata/ChannelPlanes.h"

class TImageDocument;

// Copies the source set (over the source rectangle) into the destination
// set (over the destination rectangle, the same size), converting from the
// source document's mode into the destination document's.
void ConvertChannelsBetweenModes(const TImageDocument& source, const ChannelPlanes& sourcePlanes,
                                 const LongRect& sourceRect, const TImageDocument& destination,
                                 const ChannelPlanes& destinationPlanes, const LongRect& destinationRect);
