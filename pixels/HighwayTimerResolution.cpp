// Highway's shared library measures its timer's resolution while it loads:
// a static of its micro-benchmark code calls TimerResolution(), which reads
// the cycle counter many thousands of times. That costs every process linking the
// pixel kernels several milliseconds of processor time before main (more on
// a virtual machine, where reading the counter is slow), and its only reader
// is Highway's own benchmark driver (hwy::Measure), which this program never
// calls. The library reaches the function through its procedure linkage
// table, so this definition, exported by the program that links it, is the
// one the library's start-up calls: it answers a fixed figure at once.
//
// Target selection and dispatch stay Highway's own. The pixel library's link
// options make every program that links it take this file in; a program
// without it simply pays the measurement again.
#include "hwy/nanobenchmark.h"

namespace hwy::platform {

uint64_t TimerResolution() { return 1; }

}  // namespace hwy::platform
