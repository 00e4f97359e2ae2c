#pragma once
// The first and last thing of every procedure the host hands to modules
// (except the handle suite's lock and unlock and the progress procedure):
// progress reporting is suspended, the drawing port and the resource module
// are kept, and the floating-point unit is reset for the host's work; at the
// end (or when a failure passes) all of them are as they were when the
// module called, the module's own floating-point settings included. The
// host's own code runs meanwhile: a fault there is not the module's.
//
// Procedures that can fail run their work through RunGuarded, which turns
// a failure into a result: the failure's code, or -128 when it carried none.
#include <cstdint>

#include "plugins/modules/ModuleCodeGuard.h"
#include "toolbox/Failure.h"
#include "toolbox/FloatingPoint.h"
#include "toolbox/Progress.h"
#include "toolbox/ResourceManager.h"

struct DrawingPort;

// Notes the current drawing port (bringing its pixel buffer up to date);
// at the end writes it back to its bitmap and makes it current again.
class PortSaver : public TStackObject {
 public:
  PortSaver();
  ~PortSaver() override;

 private:
  DrawingPort* port_ = nullptr;
};

class PlugInCallbackGuard : public TStackObject {
 public:
  PlugInCallbackGuard();
  ~PlugInCallbackGuard() override;

 private:
  HostCodeScope hostCode_;
  TSavedFloatingPointState moduleFloatingPoint_;
  TProgressSuspension progress_;
  PortSaver port_;
  TSavedResourceModule resourceModule_;
};

// The error code of a failure as a module sees it.
int16_t CallbackResultOf(ErrorCode error);

// Runs the body under a failure frame; 0, or the failure's code (-128 when
// it carried none). Nothing escapes, not even an exception of the library.
template <class Body>
int16_t RunGuarded(Body&& body) {
  int16_t result = 0;
  try {
    FailureFrame frame;
    if (!frame.Try(body)) {
      result = CallbackResultOf(frame.Error());
      frame.Catch();
    }
    frame.Pop();
  } catch (...) {
    result = CallbackResultOf(kNoErr);
  }
  return result;
}
