#pragma once
// What the document server asks of the image document, wired at program
// start: a served document's size and its picture for the container.
void InstallServerDocumentHooks();
