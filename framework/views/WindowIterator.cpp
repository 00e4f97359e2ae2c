/*
 * Steps through the document windows by asking the window services for each next one; a missing
 * callback or a null current window gives null.
 */
#include "framework/views/WindowIterator.h"

#include "framework/views/WindowServices.h"

void TWindowIterator::Reset() {
  const WindowServices& services = GetWindowServices();
  current_ = services.firstDocumentWindow ? services.firstDocumentWindow() : nullptr;
}

void TWindowIterator::Advance() {
  const WindowServices& services = GetWindowServices();
  current_ = current_ != nullptr && services.nextDocumentWindow ? services.nextDocumentWindow(current_) : nullptr;
}
