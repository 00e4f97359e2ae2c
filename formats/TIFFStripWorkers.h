#pragma once
// A few threads that run the independent strip jobs of one TIFF file
// (decoding or encoding strips) beside the calling thread. A job works only
// on memory handed to it: never on the virtual memory, a stream, the
// progress or a failure frame of the calling thread. A failure a job raises
// anyway is caught by a frame around the job on its own thread, carried to
// the calling thread and raised again there by Finish.
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "toolbox/ErrorCodes.h"

class TStripWorkers {
 public:
  // Up to `most` threads in all, the calling thread included, as many as the
  // machine has processors; the helpers start with the first jobs.
  explicit TStripWorkers(int most = kMostThreads);
  static constexpr int kMostThreads = 4;
  // The slots workers made with `most` have.
  static int SlotsFor(int most = kMostThreads);
  // Waits for started jobs; the helpers end.
  ~TStripWorkers();
  TStripWorkers(const TStripWorkers&) = delete;
  TStripWorkers& operator=(const TStripWorkers&) = delete;

  // Threads that may run jobs: each has its own slot, 0 to Slots() - 1 (the
  // calling thread's is 0), for scratch memory no other job touches.
  int Slots() const { return slots_; }
  // Hands out jobs 0 to count - 1: job(index, slot). The helpers begin at
  // once; the calling thread joins in at Finish. The job must live until then.
  void Start(int32_t count, std::function<void(int32_t, int)> job);
  // Runs jobs on the calling thread until none is left, waits for the
  // helpers' jobs, then raises the first failure a job raised.
  void Finish();

 private:
  void Help(int slot);
  void RunJobs(int slot, std::unique_lock<std::mutex>& lock);

  const int slots_;
  std::vector<std::jthread> helpers_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  std::function<void(int32_t, int)> job_;
  int32_t count_ = 0;
  int32_t next_ = 0;
  int32_t running_ = 0;  // jobs taken and not finished
  uint64_t round_ = 0;
  bool stopping_ = false;
  // The first failure a job raised, or anything else it threw.
  bool raised_ = false;
  ErrorCode error_ = 0;
  MessageNumber message_ = 0;
  std::exception_ptr failure_;
};
