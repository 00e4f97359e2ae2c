/*
 * Rebuilds the tail of the View menu from the open images and turns a chosen item back into a
 * window, a document or a zoom step. Building and lookup share no table: the builders store an
 * item's encoded command in the view it stands for, and the lookups search the views for that
 * command. A list must therefore be built before a choice can be matched. The window list and the
 * document list take the same menu positions and write the same field of a view, so the one built
 * last decides what an item means.
 */
#include "imageviews/ImageWindowMenu.h"

#include <string>

#include "framework/application/Application.h"
#include "framework/documents/Document.h"
#include "imagedata/document/ImageDocument.h"
#include "appframe/MenuManager.h"
#include "toolbox/StringList.h"
#include "imageviews/ImageViewIdle.h"
#include "imageviews/ImageWindow.h"
#include "imageviews/RasterView.h"

namespace {

constexpr uint16_t kGeneralStringList = 1002;
constexpr uint16_t kDashReplacementItem = 5;
// An item can still be placed at 255; after that Next answers 0 and the window or document stays
// unlisted.
constexpr int kLastListedPosition = 255;

// A title that begins with "-" would be taken for a separator.
std::string ListedTitle(std::string title) {
  if (!title.empty() && title[0] == '-') title.replace(0, 1, IndexedString(kGeneralStringList, kDashReplacementItem));
  return title;
}

// Appends the items the list needs after the fixed ones and answers the
// position of the next; removes the surplus at the end.
struct ListBuilder {
  MenuRecord* menu;
  int fixed;
  // Position of the item placed last. It equals fixed until the first Next, which is how a caller
  // recognises an empty list.
  int position;
  bool separated = false;

  explicit ListBuilder(MenuRecord* record, int fixedItems) : menu(record), fixed(fixedItems), position(fixedItems) {}
  // Answers the new item's position, or 0 when the list is full.
  int Next() {
    // The separator waits for the first request, so an empty list shows none. With 4 fixed items
    // it takes position 5, and the first two windows take 6 and 7.
    if (!separated) {
      separated = true;
      ++position;
      if (MenuItemCount(menu) < position) MenuAppendItem(menu, CountedString("-"));
      else MenuSetItemText(menu, position, CountedString("-"));
    }
    if (position >= kLastListedPosition) return 0;
    ++position;
    // Items left from an earlier build are reused. "X" is a placeholder that the caller overwrites
    // with its title.
    if (MenuItemCount(menu) < position) MenuAppendItem(menu, CountedString("X"));
    return position;
  }
  // Call it after the last Next. Without any Next it strips everything behind the fixed items, an
  // old separator included.
  void Finish() {
    while (MenuItemCount(menu) > position) MenuRemoveItem(menu, MenuItemCount(menu));
  }
};

}  // namespace

void BuildImageWindowList() {
  MenuRecord* menu = MenuById(kViewMenuId);
  if (menu == nullptr) return;
  ListBuilder list(menu, RememberedViewMenuItemCount());
  int number = 0;
  TRasterView* active = ActiveImageView();
  ForEachImageView([&](TRasterView* view) {
    // A view without a window uses up neither a position nor a number.
    if (view->ImageWindow() == nullptr) return;
    const int position = list.Next();
    if (position == 0) return;
    ++number;
    CountedString title;
    view->ImageWindow()->GetTitle(title);
    std::string text = "&";
    text += std::to_string(number);
    text += ' ';
    text += ListedTitle(StripPathToFileName(title.ToString()));
    MenuSetItemText(menu, position, CountedString(text));
    const MenuCommand command = EncodeMenuCommand(kViewMenuId, position);
    view->SetWindowMenuCommand(command);
    SetCommandEnabledAndChecked(command, true, view == active);
  });
  list.Finish();
  if (list.position <= list.fixed) ResetWindowStagger();
}

bool SelectImageWindowByCommand(int32_t command) {
  if (command >= 0) return false;
  bool found = false;
  ForEachImageView([&](TRasterView* view) {
    // The iteration runs on after a match, so the flag makes the remaining views do nothing.
    if (found || view->ImageWindow() == nullptr || view->WindowMenuCommand() != command) return;
    found = true;
    view->ImageWindow()->Select();
  });
  return found;
}

void BuildWindowMenu(TImageDocument* frontDocument) {
  MenuRecord* menu = MenuById(kViewMenuId);
  if (menu == nullptr || gApplication == nullptr) return;
  ListBuilder list(menu, RememberedViewMenuItemCount());
  const TObjectList& documents = gApplication->Documents();
  for (int32_t i = 1; i <= documents.GetSize(); ++i) {
    auto* document = dynamic_cast<TImageDocument*>(documents.At(i));
    if (document == nullptr) continue;
    // One item per document: its first raster view with a window stands for it and carries the
    // command.
    TRasterView* first = nullptr;
    document->EachView([&](TView* view) {
      if (first == nullptr && IsRasterView(view) && static_cast<TRasterView*>(view)->ImageWindow() != nullptr)
        first = static_cast<TRasterView*>(view);
    });
    if (first == nullptr) continue;
    const int position = list.Next();
    if (position == 0) continue;
    MenuSetItemText(menu, position, CountedString(ListedTitle(document->FullName().ToString())));
    const MenuCommand command = EncodeMenuCommand(kViewMenuId, position);
    first->SetWindowMenuCommand(command);
    SetCommandEnabledAndChecked(command, true, document == frontDocument);
  }
  list.Finish();
}

TImageDocument* FindDocumentByWindowId(int32_t command) {
  if (command >= 0 || gApplication == nullptr) return nullptr;
  const TObjectList& documents = gApplication->Documents();
  for (int32_t i = 1; i <= documents.GetSize(); ++i) {
    auto* document = dynamic_cast<TImageDocument*>(documents.At(i));
    if (document == nullptr) continue;
    TRasterView* first = nullptr;
    document->EachView([&](TView* view) {
      if (first == nullptr && IsRasterView(view)) first = static_cast<TRasterView*>(view);
    });
    if (first != nullptr && first->WindowMenuCommand() == command) return document;
  }
  return nullptr;
}

void SetupViewMenu() {
  BuildImageWindowList();
  TRasterView* view = ActiveImageView();
  SetCommandEnabled(kZoomInCommand, view != nullptr && view->Zoom() < view->GetMaxZoom());
  SetCommandEnabled(kZoomOutCommand, view != nullptr && view->Zoom() > view->GetMinZoom());
}

bool DoViewMenuCommand(int32_t command) {
  if (command < 0) return SelectImageWindowByCommand(command);
  if (command != kZoomInCommand && command != kZoomOutCommand) return false;
  TRasterView* view = ActiveImageView();
  // The zoom commands belong to this menu, so they count as handled even with no view to act on.
  if (view == nullptr) return true;
  const int16_t zoom = view->Zoom();
  if (command == kZoomInCommand && zoom < view->GetMaxZoom()) view->ZoomKeepingCenter(int16_t(zoom + 1));
  // From 1 the step goes to -2, passing over 0 and -1; elsewhere one is subtracted, so 3 becomes 2
  // and -2 becomes -3.
  if (command == kZoomOutCommand && zoom > view->GetMinZoom())
    view->ZoomKeepingCenter(zoom == 1 ? int16_t(-2) : int16_t(zoom - 1));
  return true;
}
