/*
 * Hands the application's document list to the array iterator, or null without an application.
 */
#include "framework/application/DocumentListIterator.h"

#include "framework/application/Application.h"

TListIterator::TListIterator(TApplication* application)
    : TArrayIterator(application != nullptr ? const_cast<TObjectList*>(&application->Documents()) : nullptr) {}
