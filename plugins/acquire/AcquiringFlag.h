#pragma once
// Set while an acquire module brings in a new document: the document that
// is then conformed for the guided activities keeps its untitled state as
// the module gave it, and conforming clears the flag.
inline bool& AcquiringFlag() {
  static bool acquiring = false;
  return acquiring;
}
