#pragma once
// Lets the drawing layer walk the tiles of a plane and use the shared row
// buffer when it draws a plane into a pixel record. Called once at start-up.
void InstallPlaneDrawingHooks();
