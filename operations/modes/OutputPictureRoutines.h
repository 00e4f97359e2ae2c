#pragma once
// Gives the PostScript image and the output copies of the formats their
// threshold tiles, resampling, grey to bitmap and the system palette.
void InstallOutputPictureRoutines();
