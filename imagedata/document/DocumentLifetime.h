#pragma once
// Who keeps an image document's address beyond a call (the plug-in host's
// callback target) hears when the document goes, before any of it is taken
// down.
class TImageDocument;

using DocumentGoneListener = void (*)(TImageDocument* document);

// A listener is added once, however often it is given.
void AddDocumentGoneListener(DocumentGoneListener listener);
void RemoveDocumentGoneListener(DocumentGoneListener listener);
// The document's destructor tells every listener.
void NotifyDocumentGone(TImageDocument* document);
