#pragma once
// Message boxes: modal dialogs on the virtual screen with an icon, the text
// and the buttons the type asks for. A person answers them at the display;
// tests answer them through the installed script, which sees the box and
// presses one of its buttons. With neither, the box is written to standard
// error and answered with its first button (OK, Yes, Abort or Retry).
#include <functional>
#include <string>
#include <vector>

#include "platform/user/WindowTypes.h"

int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
void MessageBeep(UINT type);

constexpr UINT MB_ABORTRETRYIGNORE = 0x0002;
constexpr UINT MB_RETRYCANCEL = 0x0005;
constexpr UINT MB_TYPEMASK = 0x000F;
constexpr UINT MB_ICONMASK = 0x00F0;
constexpr UINT MB_DEFBUTTON2 = 0x0100;
constexpr UINT MB_DEFBUTTON3 = 0x0200;
constexpr UINT MB_DEFMASK = 0x0F00;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
// The control ids of the box's icon and text.
constexpr int kMessageBoxIcon = 20;
constexpr int kMessageBoxText = 0xFFFF;

// What a script sees of a message box on the screen and does with it.
class MessageBoxSession {
 public:
  virtual ~MessageBoxSession() = default;
  virtual const std::string& Text() const = 0;
  virtual const std::string& Caption() const = 0;
  virtual UINT Type() const = 0;
  virtual HWND Window() const = 0;
  // The buttons' ids, left to right.
  virtual std::vector<int> Buttons() const = 0;
  // Presses a button of the box; true when the box closed with that answer.
  virtual bool Press(int id) = 0;
  virtual bool Ended() const = 0;
};
// Runs for every message box; a box the script leaves open answers with its
// default button.
using MessageBoxScript = std::function<void(MessageBoxSession& box)>;
void SetMessageBoxScript(MessageBoxScript script);

// A script that presses the button the answerer names.
using MessageBoxAnswerer = std::function<int(const std::string& text, const std::string& caption, UINT type)>;
void SetMessageBoxAnswerer(MessageBoxAnswerer answerer);
