#pragma once
// The mouse sampler: a worker thread that records the pointer position and
// the pen's raw pressure into the sample ring every 16 ms while a drag is
// tracked. Between drags it is paused: the user interface thread holds the
// sampler's lock and the thread waits on its event, so pausing never waits
// for more than one entry being written. With "-t" on the command line no
// thread runs and drags poll the pointer.
#include <cstdint>

struct MouseSampleRing;

class MouseSampler {
 public:
  // 0, or -108 when the thread cannot be made. Opens the tablet.
  static int16_t Start(MouseSampleRing* ring);
  // Ends the thread (a flag, its event and a join) and closes the tablet.
  static int16_t Stop(MouseSampleRing* ring);
  // Keeps the sampler from adding entries; at once when already paused.
  static void Pause();
  // Lets it add entries again, then moves the software cursor if the pointer moved.
  static void Resume();
  static bool IsRunning();
  static bool IsPaused();
  // Waits until the sampler has recorded the pointer at the screen point, at
  // most the time given; true at once when no sampler thread runs or it is
  // paused.
  static bool WaitForSampleAt(int16_t v, int16_t h, uint32_t milliseconds);
};

// The start and end of the sampling at program start and exit (a preference
// unit without a block runs them): the ring set up and the sampler started;
// a failure to start is raised.
void StartMouseSampling();
void StopMouseSampling();
// Makes that unit (once).
void InstallMouseSampling();
