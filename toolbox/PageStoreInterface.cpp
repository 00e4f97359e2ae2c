#include "toolbox/PageStoreInterface.h"

#include "toolbox/Failure.h"

namespace {

// Stands in for the page store until the image-data layer registers one: it
// counts the reserve, accepts every charge and has no buffers to release.
class StandInPageStore final : public PageStoreInterface {
 public:
  int32_t AdjustReserve(int32_t delta) override {
    reserve_ += delta;
    if (reserve_ < 0) reserve_ = 0;
    return delta;
  }
  void ReleaseOneBuffer() override { RaiseFailure(kMemFullErr, 0); }
  int64_t Reserve() const { return reserve_; }

 private:
  int64_t reserve_ = 0;
};

StandInPageStore& StandIn() {
  static StandInPageStore store;
  return store;
}

PageStoreInterface* gRegisteredStore = nullptr;
LowMemoryRoutine gLowMemoryRoutine = nullptr;

}  // namespace

PageStoreInterface* RegisterPageStore(PageStoreInterface* store) {
  PageStoreInterface* previous = gRegisteredStore;
  gRegisteredStore = store;
  return previous;
}

PageStoreInterface& CurrentPageStore() {
  return gRegisteredStore != nullptr ? *gRegisteredStore : StandIn();
}

int64_t StandInPageStoreReserve() { return StandIn().Reserve(); }

LowMemoryRoutine SetLowMemoryRoutine(LowMemoryRoutine routine) {
  LowMemoryRoutine previous = gLowMemoryRoutine;
  gLowMemoryRoutine = routine;
  return previous;
}

void CallLowMemoryRoutine() {
  if (gLowMemoryRoutine != nullptr) gLowMemoryRoutine();
}
