#pragma once
// The program's one top-level MDI frame window: its peer, its procedure, the
// routing of WM_COMMAND numbers, the help commands, the command relay class
// and the frame placement kept in the INI file.
#include "platform/user/WindowManager.h"
#include "appframe/WindowPeer.h"

class MainFrame : public WindowPeer {
 public:
  // Registers the window classes when there is no previous instance, then
  // creates and shows the frame (hidden when the show flag is 0).
  MainFrame(int show, HINSTANCE instance, HINSTANCE previous);
  // Gives back the accelerator table.
  ~MainFrame() override;

  void Paint() override;
  LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
  // The peer of the active MDI child, or null.
  WindowPeer* GetActiveDocumentPeer() const;

  HINSTANCE Instance() const { return instance_; }

 private:
  HINSTANCE instance_ = nullptr;
  RECT rect_{0, 0, 0, 0};
};

// Frame globals.
HACCEL FrameAcceleratorTable();
HMENU FrameMenuBar();
void SetFrameMenuBar(HMENU menu);
HMENU FrameWindowMenu();
bool FrameIsEnding();
bool FrameIsRendering();
bool ApplicationIsActiveFlag();
HBRUSH ButtonFaceBrush();

void CreateMdiClient(HWND frame);
LRESULT FrameWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// 0, or -1 when closing all documents was cancelled.
LRESULT FrameCommand(MainFrame* frame, WPARAM wParam, LPARAM lParam);
bool HandleHelpCommand(int32_t command);
void SetButtonFaceBrush(int flag);
LRESULT CommandRelayWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void LoadFramePlacement(int& x, int& y, int& width, int& height);
void SaveFramePlacement(HWND frame);

// The placement rule on its own: the stored text (may be empty) and the work area.
void ComputeFramePlacement(const char* stored, const RECT& workArea, int& x, int& y, int& width,
                           int& height);

constexpr UINT kHandOverMessage = 1547;
constexpr UINT kFirstMdiChildId = 8448;
constexpr int kGuideAreaLeft = 138;
constexpr int kGuideAreaTop = 112;
