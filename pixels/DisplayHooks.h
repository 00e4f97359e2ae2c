#pragma once
// Hands the drawing layer the display routines it calls through its hooks:
// the conversions of ConvertPixelsForDisplay, the dithers of the dithered
// copy into 4- and 8-bit ports, and erasing and drawing the software cursor
// around port changes and transfers. Called once at start-up.
void InstallDisplayHooks();
