#pragma once
// The TIFF save options (template 1990): the byte order in the cluster
// "byte" (button 1 IBM PC, little-endian; button 2 Macintosh, big-endian)
// and LZW compression in the check box "lzw ". The dialog opens where it
// was last left in this run (the preference unit "tifL").
class TDialogPosition;

constexpr short kTIFFOptionsTemplate = 1990;

// Shows the options; anything but OK is the silent failure. On OK the
// choices are stored in the two flags.
void AskTIFFOptions(bool& littleEndian, bool& useLZW);
TDialogPosition& TIFFDialogPosition();
