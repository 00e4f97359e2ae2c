/*
 * Keeps one program-wide list of plain functions and calls each of them, in the order they were
 * added, with a document that is going away. Null and repeated listeners are not added.
 */
#include "imagedata/document/DocumentLifetime.h"

#include <algorithm>
#include <vector>

namespace {

// Being local to the function, the list exists before its first use, even during start-up.
std::vector<DocumentGoneListener>& Listeners() {
  static std::vector<DocumentGoneListener> listeners;
  return listeners;
}

}  // namespace

void AddDocumentGoneListener(DocumentGoneListener listener) {
  auto& listeners = Listeners();
  if (listener != nullptr && std::find(listeners.begin(), listeners.end(), listener) == listeners.end())
    listeners.push_back(listener);
}

void RemoveDocumentGoneListener(DocumentGoneListener listener) { std::erase(Listeners(), listener); }

void NotifyDocumentGone(TImageDocument* document) {
  // A copy: a listener may take itself off.
  const std::vector<DocumentGoneListener> listeners = Listeners();
  for (DocumentGoneListener listener : listeners) listener(document);
}
