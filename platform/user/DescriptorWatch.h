#pragma once
// Descriptors the waiting message queue watches besides the display (a local
// socket that another process talks to): when one is ready to read while the
// queue's thread waits for a message, its callback runs on that thread.
#include <functional>

void WatchDescriptor(int descriptor, std::function<void()> ready);
void UnwatchDescriptor(int descriptor);
