#pragma once
// Lets the drawing layer walk the tiles of a plane, use the shared row
// buffer and sample the tiles through the pixel routines when it draws a
// plane into a pixel record. Called once at start-up.
void InstallPlaneDrawingHooks();
