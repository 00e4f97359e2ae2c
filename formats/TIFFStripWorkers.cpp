#include "formats/TIFFStripWorkers.h"

#include <algorithm>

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
  {
    std::unique_lock lock(mutex_);
    RunJobs(0, lock);
    done_.wait(lock, [&] { return running_ == 0; });
    job_ = nullptr;
    std::swap(failure, failure_);
  }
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
    std::exception_ptr failure;
    try {
      job_(index, slot);
    } catch (...) {
      failure = std::current_exception();
    }
    lock.lock();
    if (failure && !failure_) failure_ = failure;
    if (--running_ == 0 && next_ >= count_) done_.notify_all();
  }
}
