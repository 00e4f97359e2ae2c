#pragma once
// Everything the program's entry hands the layers below at start-up, before
// WinMain: the image engine, the formats, the memory settings and the guided
// interface. The program calls it once; the tests that start the whole
// program as it starts call it too.
void InstallProgramServices();
