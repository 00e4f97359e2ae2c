// A filter of the older kind: an information block and a code resource
// instead of a property list; its entry is named after the code resource.
#include "tests/plugins/modules/ModuleInterface.h"

MODULE_ENTRY void ENTRYPOINT16000(int16_t selector, void*, intptr_t* data, int16_t* result) {
  *data = 1000 + selector;
  *result = 0;
}
