#pragma once
// A scoped reservation of VM budget, taken before a large allocation that the
// budget does not see. It takes as much as it can, up to the request, and
// never fails; the budget is given back when it goes.
#include <cstdint>

#include "toolbox/Failure.h"

class TVMReserve : public TStackObject {
 public:
  explicit TVMReserve(int32_t requested);
  ~TVMReserve() override;
  int32_t Reserved() const { return reserved_; }

 private:
  int32_t reserved_ = 0;
};
