#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "hwy/targets.h"
#include "pixels/ByteLookup.h"

namespace {

// The object (program or shared library) that holds an address.
const void* ObjectHolding(const void* address) {
  Dl_info info{};
  return dladdr(address, &info) != 0 ? info.dli_fbase : nullptr;
}

// Highway's shared library times its clock while it loads unless the program
// answers that measurement itself; the kernels must dispatch as before.
TEST(HighwayStart, TheProgramAnswersTheLoadTimeClockMeasurementAndDispatchIsUnchanged) {
  // The library's own start-up reaches the function by name through the
  // dynamic linker: it must find the program's definition, not its own.
  // (Nothing here names the function, so the program holds it only if its
  // link took it in, as every program linking the kernels does.)
  const void* seen = dlsym(RTLD_DEFAULT, "_ZN3hwy8platform15TimerResolutionEv");
  ASSERT_NE(seen, nullptr);
  EXPECT_EQ(ObjectHolding(seen), ObjectHolding(reinterpret_cast<const void*>(&ObjectHolding)));

  // A dispatched kernel runs on the best instruction set that this machine
  // supports and the build generated, never on the portable fallback when a
  // better one exists.
  std::vector<uint8_t> table(256), bytes(4096);
  for (size_t i = 0; i < table.size(); ++i) table[i] = uint8_t(255 - i);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 7);
  hwy::GetChosenTarget().DeInit();
  LookUpBytes(table.data(), bytes.data(), bytes.data(), bytes.size());
  ASSERT_TRUE(hwy::GetChosenTarget().IsInitialized());
  const std::vector<int64_t> targets = hwy::SupportedAndGeneratedTargets();
  ASSERT_FALSE(targets.empty());
  const int64_t best = targets.front();  // the lowest bit is the best target
  SCOPED_TRACE(hwy::TargetName(best));
  EXPECT_EQ(hwy::GetChosenTarget().GetIndex(),
            size_t(hwy::Num0BitsBelowLS1Bit_Nonzero64(uint64_t(HWY_CHOSEN_TARGET_SHIFT(best)))));
  for (size_t i = 0; i < bytes.size(); ++i) ASSERT_EQ(bytes[i], uint8_t(255 - uint8_t(i * 7))) << i;
}

}  // namespace
