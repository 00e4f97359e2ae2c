#pragma once
// Windows that lie over the frame's client area in screen coordinates (the
// guided interface) follow the frame: they are told when it moves or changes
// size, when it is minimised and when it comes back.
#include <functional>

struct FrameFollowers {
  std::function<void()> frameMoved;
  std::function<void()> frameMinimised;
  std::function<void()> frameRestored;
};

FrameFollowers& GetFrameFollowers();
