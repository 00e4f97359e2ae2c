#pragma once
// The base of every window peer: the object in window word 0 of a program
// window, to which the window's procedure dispatches.
#include "platform/user/WindowManager.h"

class WindowPeer {
 public:
  WindowPeer() = default;
  virtual ~WindowPeer() = default;
  WindowPeer(const WindowPeer&) = delete;
  WindowPeer& operator=(const WindowPeer&) = delete;

  virtual void Paint();
  virtual void MouseDown(int x, int y);
  virtual void MouseUp(int x, int y);
  virtual void MouseMove(int x, int y);
  virtual void DoubleClick(int x, int y);
  virtual LRESULT Command(WPARAM wParam, LPARAM lParam);
  virtual void Size(WPARAM wParam, LPARAM lParam);
  virtual void KeyDown(int virtualKey, LPARAM keyData);
  virtual void GetSize(int& width, int& height);
  virtual void GetScreenPosition(int& left, int& top);
  virtual void Detach();
  virtual LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  HWND Window() const { return window_; }
  void SetWindow(HWND window) { window_ = window; }

 protected:
  HWND window_ = nullptr;
};

// The peer in window word 0, or null.
WindowPeer* PeerOfWindow(HWND window);
void AttachPeer(HWND window, WindowPeer* peer);
