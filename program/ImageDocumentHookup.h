#pragma once
// What the application frame asks of the image document, wired at program start: the
// application's documents, the channel names and mode for the menus, and the
// document sizes of the status bar, and the image views that show documents.
// Built into the program (and the tests
// that start it), beside the program entry.
void InstallImageDocumentEngine();
