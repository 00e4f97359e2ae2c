#pragma once
// The program main routine that the program entry calls once the frame, the
// menu set and the class factory exist: it starts the framework, builds and
// initialises the editor application under a failure frame and runs it.
// Returns when the run has ended.
void ProgramMain();

// Fills in what the framework's application asks of the application frame (menus,
// alerts, strings, the frame and the message loop).
void InstallAppFrameApplicationServices();
