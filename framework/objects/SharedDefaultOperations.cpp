/*
 * Frees an object that may be null and answers 1, through Free or through delete.
 */
#include "framework/objects/SharedDefaultOperations.h"

#include "framework/objects/RootObject.h"
#include "toolbox/Failure.h"

int32_t DeleteAndAnswerOne(TBaseObject* object) {
  if (object != nullptr) object->Free();
  return 1;
}

int32_t DeleteVirtualAndAnswerOne(TStackObject* object) {
  delete object;
  return 1;
}
