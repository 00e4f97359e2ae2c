#include "framework/views/WindowIterator.h"

#include "framework/application/Application.h"
#include "framework/views/WindowServices.h"

void TWindowIterator::Reset() {
  const WindowServices& services = GetWindowServices();
  current_ = services.firstDocumentWindow ? services.firstDocumentWindow() : nullptr;
}

void TWindowIterator::Advance() {
  const WindowServices& services = GetWindowServices();
  current_ = current_ != nullptr && services.nextDocumentWindow ? services.nextDocumentWindow(current_) : nullptr;
}

TListIterator::TListIterator(TApplication* application)
    : TArrayIterator(application != nullptr ? const_cast<TObjectList*>(&application->Documents()) : nullptr) {}
