#pragma once
// Popup menus of dialogs and palettes: a menu of the menu manager shown as an
// owner-drawn drop-down "ComboBox" (the items are the menu's), or for small
// text as the "PopMenu" button, with an optional "static" label in front.
#include <cstdint>

#include "framework/controls/Control.h"
#include "framework/controls/ControlServices.h"

constexpr FourCharCode kPopupClassID = FourCC("popp");

enum : int32_t {
  kPopupChoiceEvent = 11,
};

// The font menu keeps its record for the whole run.
constexpr int16_t kFontMenuId = 2240;

class TPopup : public TValueControl {
 public:
  TPopup() { SetEventCode(kPopupChoiceEvent); }
  ~TPopup() override;

  FourCharCode GetClassID() const override { return kPopupClassID; }
  void Draw(const LongRect& rect) override;
  int32_t LabelWidth() const override { return labelWidth_; }
  WindowHandle LabelWindow() const override { return label_; }
  int16_t LabelStyle() const override { return TextStyle().size; }

  virtual PopupMenuRef GetMenu() const { return menu_; }
  // The menu's title (the first '&' taken out for small text); empty without a menu.
  virtual void GetLabel(CountedString& out) const;
  virtual int32_t GetCommand();
  // The 1-based current item, read back from the window when there is one.
  virtual int16_t GetCurrentItem();
  virtual void GetItemText(int16_t item, CountedString& out) const;
  virtual int16_t CountItems() const;
  virtual void SetCurrentItem(int16_t item, bool force);
  // Takes another menu record (the old one is disposed) with its current item.
  virtual void SetMenu(PopupMenuRef menu, int16_t item);

  int16_t MenuId() const { return menuId_; }

 protected:
  void ReadClassFields(TStreamBase* stream) override;
  // The guided interface's popup is always a combo box of small text.
  virtual bool IsGuidedPopup() const { return false; }
  // The combo-box forms of the current item.
  int16_t CurrentItemFromCombo();
  void SetCurrentItemOfCombo(int16_t item);

 private:
  bool UsesPopMenuButton() const { return TextStyle().size == 9 && !IsGuidedPopup(); }
  HMENU MenuHandle() const;
  void CheckOnly(int16_t item) const;
  void HoldSharedMenu(bool hold);

  PopupMenuRef menu_ = nullptr;
  // A combo box's menu is a copy of its own: the check mark there is the
  // popup's value, and two popups on one menu id must not share it.
  bool ownsMenuCopy_ = false;
  // The menu shown is shared with other popups and held while shown here.
  bool holdsMenu_ = false;
  int16_t menuId_ = 0;
  int16_t labelWidth_ = 0;
  int16_t currentItem_ = 1;
  HWND label_ = nullptr;
};

// The guided interface's popup: small text, always on a combo box.
class TVXPopup : public TPopup {
 public:
  int16_t GetCurrentItem() override { return CurrentItemFromCombo(); }
  void SetCurrentItem(int16_t item, bool) override { SetCurrentItemOfCombo(item); }

 protected:
  void ReadClassFields(TStreamBase* stream) override;
  bool IsGuidedPopup() const override { return true; }
};
