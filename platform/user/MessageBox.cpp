/*
 * Builds a modal box as an in-memory dialog template and answers the id of the button that ended
 * it. MessageBox logs the alert, then either lets Run show the dialog, when a script is installed
 * or a display is shown, or takes the first button at once. In Run the answer comes from the
 * script or from a message loop of the box's own. Clicks, script presses and the close box all
 * reach Procedure as WM_COMMAND, and End there only records the answer; the window stays until Run
 * destroys it. The installed script is shared by all boxes.
 */
#include "platform/user/MessageBox.h"

#include <algorithm>
#include <cstdio>

#include "platform/gdi/Gdi.h"
#include "platform/gdi/Text.h"
#include "platform/kernel/CodePage.h"
#include "platform/user/ButtonClass.h"
#include "platform/user/Dialog.h"
#include "platform/user/DisplayDriver.h"
#include "platform/user/Hook.h"
#include "platform/user/AlertLog.h"
#include "platform/user/Message.h"
#include "platform/user/Static.h"
#include "platform/user/SystemMetrics.h"
#include "platform/user/WindowManager.h"
#include "platform/user/WindowPaint.h"

namespace {

// Empty until a setter fills it, and an empty script means the display or the headless answer
// decides.
MessageBoxScript& Script() {
  static MessageBoxScript script;
  return script;
}

struct ButtonKind {
  int id;
  const char* text;
};

// The order counts: it is the order on the screen, the default button's number indexes it, and its
// first entry is the headless answer. A type not listed gets OK alone.
std::vector<ButtonKind> ButtonsOf(UINT type) {
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return {{IDOK, "OK"}, {IDCANCEL, "Cancel"}};
    case MB_ABORTRETRYIGNORE: return {{IDABORT, "&Abort"}, {IDRETRY, "&Retry"}, {IDIGNORE, "&Ignore"}};
    case MB_YESNOCANCEL: return {{IDYES, "&Yes"}, {IDNO, "&No"}, {IDCANCEL, "Cancel"}};
    case MB_YESNO: return {{IDYES, "&Yes"}, {IDNO, "&No"}};
    case MB_RETRYCANCEL: return {{IDRETRY, "&Retry"}, {IDCANCEL, "Cancel"}};
    default: return {{IDOK, "OK"}};
  }
}

LPCSTR IconOf(UINT type) {
  switch (type & MB_ICONMASK) {
    case MB_ICONHAND: return IDI_HAND;
    case MB_ICONQUESTION: return IDI_QUESTION;
    case MB_ICONEXCLAMATION: return IDI_EXCLAMATION;
    case MB_ICONINFORMATION: return IDI_ASTERISK;
    default: return nullptr;
  }
}

// Drops each '&', so "&Abort" is printed as "Abort".
std::string Plain(const char* text) {
  std::string out;
  for (const char* c = text; *c; ++c)
    if (*c != '&') out += *c;
  return out;
}

constexpr int kMargin = 12;
constexpr int kIconSize = 32;
constexpr int kTextWidth = 360;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 23;
constexpr int kButtonGap = 6;

class Box : public MessageBoxSession {
 public:
  Box(HWND owner, std::string text, std::string caption, UINT type)
      : owner_(owner), text_(std::move(text)), caption_(std::move(caption)), type_(type), buttons_(ButtonsOf(type)) {
    // The default button's number is held from bit 8 up: MB_DEFBUTTON2, 0x0100, gives index 1, the
    // second button. A number past the end falls back to the first, as MB_DEFBUTTON3 does on a
    // Yes/No box.
    const size_t index = size_t((type & MB_DEFMASK) >> 8);
    default_ = buttons_[index < buttons_.size() ? index : 0].id;
    // Escape answers Cancel where there is such a button, or the only button of a box with one.
    // Yes/No and Abort/Retry/Ignore leave it 0, so Escape closes neither.
    for (const ButtonKind& b : buttons_)
      if (b.id == IDCANCEL) escape_ = IDCANCEL;
    if (buttons_.size() == 1) escape_ = buttons_[0].id;
  }

  const std::string& Text() const override { return text_; }
  const std::string& Caption() const override { return caption_; }
  UINT Type() const override { return type_; }
  HWND Window() const override { return window_; }
  std::vector<int> Buttons() const override {
    std::vector<int> ids;
    for (const ButtonKind& b : buttons_) ids.push_back(b.id);
    return ids;
  }
  // Sends the command a click would send, so Procedure decides here too. SendMessage returns after
  // the handling, so ended_ is already up to date. An id the box lacks, or a box already ended,
  // gives false.
  bool Press(int id) override {
    if (ended_ || GetDlgItem(window_, id) == nullptr) return false;
    SendMessage(window_, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), LPARAM(GetDlgItem(window_, id)));
    return ended_ && answer_ == id;
  }
  bool Ended() const override { return ended_; }

  // Nobody can answer: says so and takes the first button.
  int AnswerHeadless() const {
    std::fprintf(stderr, "%s: %s (answered %s: nobody at a display)\n", ProgramTextToUtf8(caption_).c_str(),
                 ProgramTextToUtf8(text_).c_str(), ProgramTextToUtf8(Plain(buttons_[0].text)).c_str());
    return buttons_[0].id;
  }

  int Run(const MessageBoxScript& script) {
    if (!Create()) return AnswerHeadless();
    // An owner that was disabled before the box must stay so after it, so only one disabled here
    // is enabled again.
    const bool disableOwner = owner_ != nullptr && IsWindowEnabled(owner_);
    if (disableOwner) EnableWindow(owner_, FALSE);
    ShowWindow(window_, SW_SHOW);
    UpdateWindow(window_);
    if (script) {
      script(*this);
      if (!ended_) Press(default_);
    } else {
      MSG msg{};
      // The window may also be destroyed from elsewhere; the loop then stops and answer_ keeps its
      // 0.
      while (!ended_ && IsWindow(window_)) {
        if (!GetMessage(&msg, nullptr, 0, 0)) {
          // The quit goes on to the loop outside; the box answers as its
          // close box would.
          PostQuitMessage(int(msg.wParam));
          End(escape_ != 0 ? escape_ : default_);
          break;
        }
        // A message that a hook claims goes no further, neither to the dialog keys nor to a
        // window.
        if (CallMsgFilter(&msg, MSGF_DIALOGBOX)) continue;
        if (!IsDialogMessage(window_, &msg)) {
          TranslateMessage(&msg);
          DispatchMessage(&msg);
        }
      }
    }
    // The owner is enabled before the box goes, so it can take the activation back.
    if (disableOwner) EnableWindow(owner_, TRUE);
    if (IsWindow(window_)) DestroyWindow(window_);
    if (owner_ != nullptr && IsWindow(owner_)) SetActiveWindow(owner_);
    return answer_;
  }

 private:
  bool Create() {
    RegisterDialogClasses();
    // The text's size, broken at words within the width.
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, GetStockObject(ANSI_VAR_FONT));
    // DT_CALCRECT draws nothing; it only sets the rectangle to the size the wrapped text needs.
    // DT_NOPREFIX counts each '&' as a visible character, matching SS_NOPREFIX on the text
    // control.
    RECT textRect{0, 0, kTextWidth, 0};
    DrawText(dc, text_.c_str(), int(text_.size()), &textRect, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    const bool icon = IconOf(type_) != nullptr;
    const int textLeft = kMargin + (icon ? kIconSize + kMargin : 0);
    const int textWidth = std::max<int>(textRect.right - textRect.left, 40);
    const int textHeight = std::max<int>(textRect.bottom - textRect.top, icon ? kIconSize : 0);
    const int buttonsWidth = int(buttons_.size()) * kButtonWidth + int(buttons_.size() - 1) * kButtonGap;
    // The wider of text and button row decides. Three buttons take 3 * 75 + 2 * 6 = 237, so with
    // both margins the box is at least 261 wide.
    const int width = std::max(textLeft + textWidth + kMargin, buttonsWidth + 2 * kMargin);
    const int buttonsTop = kMargin + textHeight + kMargin;
    const int height = buttonsTop + kButtonHeight + kMargin;
    std::vector<DialogTemplateItem> items;
    std::vector<std::string> texts;
    if (icon) items.push_back({SS_ICON | WS_VISIBLE, kMargin, kMargin, kIconSize, kIconSize, WORD(kMessageBoxIcon),
                               kStaticClassName, ""});
    // Text lower than the icon is centred beside it: 16 high next to 32 starts at 12 + 8 = 20.
    const int textTop = kMargin + std::max(0, (textHeight - int(textRect.bottom - textRect.top)) / 2);
    items.push_back({SS_LEFT | SS_NOPREFIX | WS_VISIBLE, textLeft, textTop, textWidth,
                     int(textRect.bottom - textRect.top), WORD(kMessageBoxText), kStaticClassName, text_.c_str()});
    int x = (width - buttonsWidth) / 2;
    for (const ButtonKind& b : buttons_) {
      const DWORD style = (b.id == default_ ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON) | WS_TABSTOP | WS_VISIBLE;
      items.push_back({style, x, buttonsTop, kButtonWidth, kButtonHeight, WORD(b.id), kButtonClassName, b.text});
      x += kButtonWidth + kButtonGap;
    }
    // Without an answer for Escape there is no close box either.
    DWORD style = WS_POPUP | WS_CAPTION | DS_MODALFRAME;
    if (escape_ != 0) style |= WS_SYSMENU;
    // The template takes the client size; the size with frame and caption serves only to place the
    // box.
    RECT outer{0, 0, width, height};
    AdjustWindowRectEx(&outer, style, FALSE, WS_EX_DLGMODALFRAME);
    // Over the owner's window, or in the middle of the screen.
    RECT area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    if (owner_ != nullptr && IsWindowVisible(owner_) && !IsIconic(owner_)) GetWindowRect(owner_, &area);
    const int outerWidth = int(outer.right - outer.left), outerHeight = int(outer.bottom - outer.top);
    // Keeps the box on the screen when the owner is near an edge: an owner from 0 to 100 and a box
    // 260 wide give -80, moved to 0. The inner max keeps the upper bound from falling below 0,
    // which std::clamp does not allow.
    const int left = std::clamp(int(area.left + area.right - outerWidth) / 2, 0,
                                std::max(0, GetSystemMetrics(SM_CXSCREEN) - outerWidth));
    const int top = std::clamp(int(area.top + area.bottom - outerHeight) / 2, 0,
                               std::max(0, GetSystemMetrics(SM_CYSCREEN) - outerHeight));
    const std::vector<uint8_t> bytes =
        BuildDialogTemplate(style, left, top, width, height, caption_.c_str(), items);
    // The box itself travels as the parameter and reaches Procedure with WM_INITDIALOG, so it must
    // outlive the window.
    window_ = CreateDialogIndirectParam(nullptr, bytes.data(), bytes.size(), owner_, &Procedure, LPARAM(this));
    return window_ != nullptr;
  }

  void End(int answer) {
    answer_ = answer;
    ended_ = true;
  }

  static INT_PTR Procedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    // Null for messages that come before WM_INITDIALOG has stored the box, hence the null tests
    // below.
    auto* box = reinterpret_cast<Box*>(GetWindowLongPtr(dialog, DWLP_USER));
    switch (message) {
      case WM_INITDIALOG: {
        box = reinterpret_cast<Box*>(lParam);
        SetWindowLongPtr(dialog, DWLP_USER, LONG_PTR(box));
        if (LPCSTR icon = IconOf(box->type_))
          SendDlgItemMessage(dialog, kMessageBoxIcon, STM_SETICON, WPARAM(LoadSystemIcon(icon)), 0);
        SetFocus(GetDlgItem(dialog, box->default_));
        // FALSE tells the dialog code that the focus is already set; TRUE would let it choose the
        // first control instead.
        return FALSE;
      }
      case WM_COMMAND: {
        if (box == nullptr || HIWORD(wParam) != BN_CLICKED) return FALSE;
        int id = LOWORD(wParam);
        // Escape and the close box: the box's cancelling answer, if any.
        if (id == IDCANCEL && GetDlgItem(dialog, IDCANCEL) == nullptr) id = box->escape_;
        if (id == 0 || GetDlgItem(dialog, id) == nullptr) return TRUE;
        box->End(id);
        return TRUE;
      }
      case WM_SYSCOMMAND:
        // The low four bits of a system command are used by the system, so they are masked off
        // before comparing.
        if ((wParam & 0xFFF0) == SC_CLOSE && box != nullptr) {
          SendMessage(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
          return TRUE;
        }
        return FALSE;
      default: return FALSE;
    }
  }

  HWND owner_;
  std::string text_, caption_;
  UINT type_;
  std::vector<ButtonKind> buttons_;
  int default_ = IDOK;
  int escape_ = 0;
  HWND window_ = nullptr;
  bool ended_ = false;
  int answer_ = 0;
};

}  // namespace

int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  LogShownAlert(std::string(caption != nullptr ? caption : "Error") + "|" + (text != nullptr ? text : ""));
  // A handle that is no longer a window counts as no owner, and the box is then centred on the
  // screen.
  Box box(owner != nullptr && IsWindow(owner) ? owner : nullptr, text != nullptr ? text : "",
          caption != nullptr ? caption : "Error", type);
  // A copy, so a script that installs another one while it runs does not destroy itself.
  const MessageBoxScript script = Script();
  if (!script && !DisplayDriverIsShown()) return box.AnswerHeadless();
  return box.Run(script);
}

void MessageBeep(UINT) {}

void SetMessageBoxScript(MessageBoxScript script) { Script() = std::move(script); }

void SetMessageBoxAnswerer(MessageBoxAnswerer answerer) {
  // Wrapping an empty answerer would make a script that counts as installed and throws when
  // called, so the script is removed instead.
  if (!answerer) {
    Script() = nullptr;
    return;
  }
  Script() = [answerer = std::move(answerer)](MessageBoxSession& box) {
    // If the id is not on the box nothing is pressed, and Run then takes the default button.
    box.Press(answerer(box.Text(), box.Caption(), box.Type()));
  };
}
