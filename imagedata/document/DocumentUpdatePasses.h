#pragma once
// The deferred passes every image document shares: the selection outline
// and the selection edges (priority 79, ahead of ordinary commands) and the
// floating selection's re-blend (48). Each stays in the application's
// command queue and runs, for every open document, only while armed.

// Arms the outline pass.
void SetRedrawPending();
// Whether the passes are in the queue (start-up makes them).
bool DocumentUpdatePassesPosted();
// Runs every armed pass now (tests, and the queue's own processing).
void RunArmedDocumentPasses();
// Arms the edges and float passes (the documents set their own flags).
void ArmDocumentEdgesPass();
void ArmDocumentFloatPass();
