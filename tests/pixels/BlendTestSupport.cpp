/*
 * Runs the table, routine and noise set-up once per process, through a function-local static whose
 * initialiser later calls skip.
 */
#include "tests/pixels/BlendTestSupport.h"

#include "pixels/ArithmeticTables.h"
#include "pixels/BlendSuite.h"
#include "pixels/NoiseBuffer.h"
#include "toolbox/Failure.h"

namespace blendtest {

void PrepareBlendRoutines() {
  static const bool ready = [] {
    InitPixelTables(0, 0);
    InstallBlendRoutines();
    FailureFrame frame;
    frame.Try([] { InstallNoiseBuffer(); });
    frame.Pop();
    return true;
  }();
  (void)ready;
}

}  // namespace blendtest
