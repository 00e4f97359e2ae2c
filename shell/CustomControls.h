#pragma once
// The program's own control classes, registered together at start-up:
// "Slider", "BmpButt", "PopMenu" and "InfoBox".

// Registers the classes in that order; a failed registration is not
// reported, the answer is always 1.
int RegisterCustomControls();
