#include "formats/TIFFStripWorkers.h"

#include <algorithm>

#include "toolbox/Failure.h"
#include "toolbox/FailureReporting.h"

int TStripWorkers::SlotsFor(int most) {
  return std::clamp(int(std::thread::hardware_concurrency()), 1, std::max(most, 1));
}

TStripWorkers::TStripWorkers(int most) : slots_(SlotsFor(most)) {}

TStripWorkers::~TStripWorkers() {
  {
    std::unique_lock lock(mutex_);
    // Nothing more is handed out; jobs under way finish.
    next_ = count_;
    done_.wait(lock, [&] { return running_ == 0; });
    stopping_ = true;
  }
  wake_.notify_all();
  helpers_.clear();
}

void TStripWorkers::Start(int32_t count, std::function<void(int32_t, int)> job) {
  {
    std::unique_lock lock(mutex_);
    done_.wait(lock, [&] { return running_ == 0; });
    job_ = std::move(job);
    count_ = count;
    next_ = 0;
    ++round_;
  }
  if (count > 1 && helpers_.empty())
    for (int slot = 1; slot < slots_; ++slot) helpers_.emplace_back([this, slot] { Help(slot); });
  wake_.notify_all();
}

void TStripWorkers::Finish() {
  std::exception_ptr failure;
  bool raised = false;
  ErrorCode error = 0;
  MessageNumber message = 0;
  {
    std::unique_lock lock(mutex_);
    RunJobs(0, lock);
    done_.wait(lock, [&] { return running_ == 0; });
    job_ = nullptr;
    std::swap(failure, failure_);
    std::swap(raised, raised_);
    error = error_;
    message = message_;
  }
  // A failure is raised afresh on this thread, so that its frames see its
  // code and message as they see any other.
  if (raised) RaiseFailure(error, message);
  if (failure) std::rethrow_exception(failure);
}

void TStripWorkers::Help(int slot) {
  std::unique_lock lock(mutex_);
  uint64_t seen = 0;
  for (;;) {
    wake_.wait(lock, [&] { return stopping_ || (round_ != seen && next_ < count_); });
    if (stopping_) return;
    seen = round_;
    RunJobs(slot, lock);
  }
}

void TStripWorkers::RunJobs(int slot, std::unique_lock<std::mutex>& lock) {
  while (next_ < count_) {
    const int32_t index = next_++;
    ++running_;
    lock.unlock();
    // Each job runs in a frame of its own: the frames of the thread that
    // started the jobs are not this thread's, and a failure must reach them.
    std::exception_ptr failure;
    bool raised = false;
    ErrorCode error = 0;
    MessageNumber message = 0;
    try {
      const OwnerReportsFailures reportedByTheCaller;
      const FailureFrame frame;
      try {
        job_(index, slot);
      } catch (const Failure& caught) {
        raised = true;
        error = caught.Error();
        // A default message the failure passed on its way is in the thread's
        // current failure.
        message = caught.Message() == 0 && CurrentFailureError() == error ? CurrentFailureMessage()
                                                                            : caught.Message();
      } catch (const std::bad_alloc&) {
        raised = true;
        error = kMemFullErr;
      }
    } catch (...) {
      failure = std::current_exception();
    }
    lock.lock();
    if ((raised || failure) && !raised_ && !failure_) {
      raised_ = raised;
      error_ = error;
      message_ = message;
      failure_ = failure;
    }
    if (--running_ == 0 && next_ >= count_) done_.notify_all();
  }
}
