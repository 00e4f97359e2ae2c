/*
 * Implements a text field as one window procedure over an EditState attached to the window. Edits
 * from keys, clipboard and messages meet in ReplaceSelection, which trims the new text, saves
 * undo, changes the string, lays it out and notifies the parent; WM_SETTEXT and Undo replace the
 * string themselves. Positions are byte indices, and Layout builds the lines that drawing, hit
 * testing and caret movement read, so it must follow a change of text, font or size. The parent
 * may destroy the field during a notification, after which the state is gone.
 */
#include "platform/user/Edit.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/gdi/Gdi.h"
#include "platform/gdi/Text.h"
#include "platform/kernel/CodePage.h"
#include "platform/kernel/GlobalMemory.h"
#include "platform/user/Clipboard.h"
#include "platform/user/ControlFont.h"
#include "platform/user/Dialog.h"
#include "platform/user/Input.h"
#include "platform/user/MessageBox.h"
#include "platform/user/Message.h"
#include "platform/user/RectPainting.h"
#include "platform/user/ScrollBar.h"
#include "platform/user/SystemMetrics.h"
#include "platform/user/WindowManager.h"
#include "platform/user/WindowPaint.h"

namespace {

// Limits count bytes, not characters. The default holds until EM_LIMITTEXT, where 0 selects
// kNoLimit.
constexpr size_t kDefaultLimit = 30000;
constexpr size_t kNoLimit = 0x7FFFFFFE;
constexpr int kMargin = 2;
constexpr int kTabColumns = 8;

// A line of the field: its first character, how many it shows, and where
// the next line starts (after the line break or the spaces a wrap ate).
struct Line {
  // The text "ab", CR LF, "cd" gives {0, 2, 4} and {4, 2, 6}: length leaves out the break, next
  // steps over it.
  size_t start = 0;
  size_t length = 0;
  size_t next = 0;
};

// Owned by the window: made at WM_NCCREATE, kept in its extra bytes and deleted at WM_NCDESTROY.
struct EditState {
  std::string text;
  // The anchor is the fixed end of the selection and the caret the moving one. Either may be the
  // greater; equal values mean nothing is selected.
  size_t anchor = 0;
  size_t caret = 0;
  size_t limit = kDefaultLimit;
  bool modified = false;
  HFONT font = nullptr;
  char passwordChar = '*';
  int scrollX = 0;     // pixels the text is moved left (one-line fields)
  int firstLine = 0;   // the top line shown (several lines)
  // Set by the first vertical move and kept through the following ones, so a short line on the way
  // doesn't lose the column; -1 when none is kept.
  int goalX = -1;      // the x that Up and Down keep
  bool selecting = false;
  // One level of undo: the text and selection before the last change; a run
  // of typed characters counts as one change.
  bool canUndo = false;
  // After an undo this holds the undone text, so a second undo brings it back.
  std::string undoText;
  size_t undoAnchor = 0, undoCaret = 0;
  // True while the last change was typing that the next typed character may join.
  bool typing = false;
  // Layout.
  std::vector<Line> lines;
  int lineHeight = 13;
  // Advances by byte value, used for characters of one byte.
  int widths[256] = {};
  // Widths of the characters of several bytes, measured when first met.
  std::map<char32_t, int> wideWidths;
  int tabWidth = 32;
};

EditState* StateOf(HWND window) { return reinterpret_cast<EditState*>(GetWindowLongPtr(window, 0)); }
DWORD StyleOf(HWND window) { return DWORD(GetWindowLongPtr(window, GWL_STYLE)); }
bool IsMultiline(HWND window) { return (StyleOf(window) & ES_MULTILINE) != 0; }
bool IsReadOnly(HWND window) { return (StyleOf(window) & ES_READONLY) != 0; }
// A field of several lines wraps unless a style lets it scroll sideways.
bool Wraps(HWND window) {
  return IsMultiline(window) && !(StyleOf(window) & (ES_AUTOHSCROLL | WS_HSCROLL));
}

// Sends a notification; false when the field was destroyed meanwhile.
bool Notify(HWND window, WORD code) {
  // The parent's handler runs inside this call and may destroy the field. On false the caller must
  // return without touching its EditState, which has been deleted.
  HWND parent = GetParent(window);
  if (parent != nullptr)
    SendMessage(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(window), code), reinterpret_cast<LPARAM>(window));
  return IsWindow(window) != FALSE;
}

HGDIOBJ FontOf(const EditState& s) { return ControlFont(s.font); }

// Run after a font change and before Layout, which relies on these widths. Height and tab width
// are kept at 1 or more because other code divides by them.
void Measure(HWND window, EditState& s) {
  HDC dc = GetDC(window);
  HGDIOBJ old = SelectObject(dc, FontOf(s));
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  s.lineHeight = std::max<int>(1, int(tm.tmHeight));
  GetCharWidth(dc, 0, 255, s.widths);
  // The cached widths belong to the previous font.
  s.wideWidths.clear();
  s.tabWidth = std::max(1, kTabColumns * int(tm.tmAveCharWidth));
  SelectObject(dc, old);
  ReleaseDC(window, dc);
}

// With a client of 200 by 23 and a line height of 13, a one-line field gets left 2, right 198 and
// top (23 - 13) / 2 = 5.
RECT FormatRect(HWND window, const EditState& s) {
  RECT client{};
  GetClientRect(window, &client);
  RECT r{client.left + kMargin, client.top, client.right - kMargin, client.bottom};
  if (IsMultiline(window)) {
    r.top += 1;
  } else {
    // One line stands in the middle of the field.
    r.top += std::max(0, (int(client.bottom) - s.lineHeight) / 2);
  }
  // A field narrower than its two margins gets an empty width, not a negative one.
  if (r.right < r.left) r.right = r.left;
  return r;
}

// The password style has no effect in a field of several lines.
bool Hidden(HWND window) { return (StyleOf(window) & ES_PASSWORD) && !IsMultiline(window); }

char Shown(HWND window, const EditState& s, char c) { return Hidden(window) ? s.passwordChar : c; }

// The width of a character of several bytes.
int WideWidth(HWND window, EditState& s, std::string_view bytes) {
  size_t at = 0;
  const char32_t code = NextCodePoint(bytes, at);
  // Measuring needs a device context, so each code point is measured once and kept until Measure
  // clears the cache.
  auto it = s.wideWidths.find(code);
  if (it != s.wideWidths.end()) return it->second;
  HDC dc = GetDC(window);
  HGDIOBJ old = SelectObject(dc, FontOf(s));
  SIZE size{};
  GetTextExtentPoint32(dc, bytes.data(), int(bytes.size()), &size);
  SelectObject(dc, old);
  ReleaseDC(window, dc);
  return s.wideWidths[code] = int(size.cx);
}

// The advance of the byte at an index of a text at an x position: a
// character of several bytes advances by its lead byte, its other bytes by
// nothing; tabs go to the next stop.
int Advance(HWND window, const EditState& s, std::string_view text, size_t i, int x) {
  if (!IsCharacterBoundary(text, i)) return 0;
  const size_t length = CharacterLength(text, i);
  // A hidden character advances by the password character's width however many bytes it has.
  // Otherwise the lookup may add to the width cache, even though the state is passed as const.
  if (length > 1 && !Hidden(window))
    return WideWidth(window, const_cast<EditState&>(s), text.substr(i, length));
  const char shown = Shown(window, s, text[i]);
  // With stops every 32 pixels, a tab at x 40 advances 24 to reach 64; one exactly on a stop
  // advances a full 32.
  if (shown == '\t' && IsMultiline(window)) return s.tabWidth - (x % s.tabWidth);
  return s.widths[static_cast<unsigned char>(shown)];
}

// The x of each boundary of a line, from 0 (inside a character of several
// bytes, the x after it).
std::vector<int> Positions(HWND window, const EditState& s, const Line& line) {
  // One entry more than the line has bytes, so the last is the line's whole width and an empty
  // line still gives one zero.
  std::vector<int> x(line.length + 1, 0);
  for (size_t i = 0; i < line.length; ++i) x[i + 1] = x[i] + Advance(window, s, s.text, line.start + i, x[i]);
  return x;
}

// A CR LF pair counts as one break of 2 bytes, a lone CR or LF as 1; 0 means no break here.
size_t BreakLength(const std::string& text, size_t at) {
  if (at >= text.size()) return 0;
  if (text[at] == '\r') return at + 1 < text.size() && text[at + 1] == '\n' ? 2 : 1;
  return text[at] == '\n' ? 1 : 0;
}

// Leaves at least one line even for empty text, which the other functions rely on when they index
// lines without a test.
void Layout(HWND window, EditState& s) {
  s.lines.clear();
  if (!IsMultiline(window)) {
    s.lines.push_back({0, s.text.size(), s.text.size()});
    return;
  }
  const RECT format = FormatRect(window, s);
  const int width = std::max(1, int(format.right - format.left));
  const bool wrap = Wraps(window);
  size_t at = 0;
  while (true) {
    size_t end = at;
    while (end < s.text.size() && BreakLength(s.text, end) == 0) ++end;
    // The paragraph at..end, broken into lines that fit the width.
    size_t start = at;
    while (true) {
      if (!wrap) {
        s.lines.push_back({start, end - start, end});
        break;
      }
      int x = 0;
      size_t fit = start;
      while (fit < end) {
        const size_t length = std::max<size_t>(1, CharacterLength(s.text, fit));
        const int a = Advance(window, s, s.text, fit, x);
        // The first character is taken even if it is wider than the field. Otherwise the start
        // would never move and the loop would not end.
        if (x + a > width && fit > start) break;
        x += a;
        fit += length;
      }
      if (fit >= end) {
        s.lines.push_back({start, end - start, end});
        break;
      }
      // Break after the last space that fits; a word longer than the line
      // is cut where it reaches the edge.
      size_t cut = fit;
      while (cut > start && s.text[cut - 1] != ' ' && s.text[cut - 1] != '\t') --cut;
      // No blank was found, so the word is cut at the edge.
      if (cut == start) cut = fit;
      // Spaces at the cut stay out of the next line. If six characters of "hello  world" fit, the
      // line is {0, 6, 7}: the second space is shown on neither line.
      size_t next = cut;
      while (next < end && (s.text[next] == ' ')) ++next;
      // Only spaces are left in the paragraph, so they stay on this line instead of making an
      // empty one.
      if (next >= end) {
        s.lines.push_back({start, end - start, end});
        break;
      }
      s.lines.push_back({start, cut - start, next});
      start = next;
    }
    // Text that ends in a break goes round once more and gets an empty last line, where the caret
    // can stand: "ab" CR LF has a second line starting at 4.
    if (end >= s.text.size()) break;
    at = end + BreakLength(s.text, end);
    s.lines.back().next = at;
  }
  // The last line's successor is the end of the text.
  s.lines.back().next = std::max(s.lines.back().next, s.lines.back().start + s.lines.back().length);
}

// An index at a wrap belongs to the line that starts there, and one among swallowed spaces to the
// line before. The last line takes whatever is left.
int LineOf(const EditState& s, size_t index) {
  for (size_t i = 0; i + 1 < s.lines.size(); ++i)
    if (index < s.lines[i + 1].start) return int(i);
  return int(s.lines.size()) - 1;
}

int VisibleLines(HWND window, const EditState& s) {
  const RECT r = FormatRect(window, s);
  // Counts whole lines only, and at least one, so paging moves even in a very low field.
  return std::max(1, int(r.bottom - r.top) / s.lineHeight);
}

// The client point of a character boundary.
POINT PointOf(HWND window, const EditState& s, size_t index) {
  const RECT format = FormatRect(window, s);
  const int line = LineOf(s, index);
  const Line& l = s.lines[size_t(line)];
  const std::vector<int> x = Positions(window, s, l);
  // An index inside a break or swallowed spaces lies past the shown characters and is placed at
  // the line's end.
  const size_t column = std::min(index - l.start, l.length);
  return {format.left + x[column] - s.scrollX, format.top + (line - s.firstLine) * s.lineHeight};
}

// The boundary of a line nearest to an x, never inside a character.
size_t ColumnAtX(const EditState& s, const Line& line, const std::vector<int>& x, int wanted) {
  const std::string_view text = std::string_view(s.text).substr(line.start, line.length);
  for (size_t i = 0; i + 1 < x.size();) {
    const size_t next = i + std::max<size_t>(1, CharacterLength(text, i));
    // The middle of the character decides: for one spanning 10 to 18, (10 + 18 + 1) / 2 = 14, so
    // 13 gives the boundary before it and 14 the one after.
    if (wanted < (x[i] + x[std::min(next, x.size() - 1)] + 1) / 2) return i;
    i = next;
  }
  return x.size() - 1;
}

size_t IndexAt(HWND window, const EditState& s, POINT p) {
  const RECT format = FormatRect(window, s);
  // A point above the text gives the line before the top one, and one below gives a line further
  // down. Dragging outside the field therefore scrolls as the selection follows.
  int line = s.firstLine + (p.y >= format.top ? int(p.y - format.top) / s.lineHeight : -1);
  line = std::clamp(line, 0, int(s.lines.size()) - 1);
  const Line& l = s.lines[size_t(line)];
  return l.start + ColumnAtX(s, l, Positions(window, s, l), int(p.x - format.left) + s.scrollX);
}

void UpdateScrollBar(HWND window, EditState& s) {
  if (!(StyleOf(window) & WS_VSCROLL)) return;
  // The bar stays, greyed while every line shows.
  const int top = std::max(0, int(s.lines.size()) - VisibleLines(window, s));
  // A range of at least 1 keeps the bar from disappearing when nothing can scroll; it is disabled
  // below instead.
  SetScrollRange(window, SB_VERT, 0, std::max(top, 1), FALSE);
  SetScrollPos(window, SB_VERT, s.firstLine, FALSE);
  EnableScrollBar(window, SB_VERT, top > 0 ? ESB_ENABLE_BOTH : ESB_DISABLE_BOTH);
}

// Scrolls only as far as the caret needs, and expects the lines to be current. It doesn't redraw
// the text; callers invalidate the window.
void ScrollToCaret(HWND window, EditState& s) {
  const RECT format = FormatRect(window, s);
  const int width = int(format.right - format.left);
  const int line = LineOf(s, s.caret);
  if (IsMultiline(window)) {
    const int shown = VisibleLines(window, s);
    if (line < s.firstLine) s.firstLine = line;
    if (line >= s.firstLine + shown) s.firstLine = line - shown + 1;
    s.firstLine = std::clamp(s.firstLine, 0, std::max(0, int(s.lines.size()) - 1));
  }
  if (Wraps(window)) {
    s.scrollX = 0;
  } else {
    const Line& l = s.lines[size_t(line)];
    const std::vector<int> x = Positions(window, s, l);
    const int at = x[std::min(s.caret - l.start, l.length)];
    // The caret in view, with a quarter of the width to spare when it moves.
    if (at - s.scrollX > width - 1) s.scrollX = at - width + 1 + width / 4;
    if (at < s.scrollX) s.scrollX = std::max(0, at - width / 4);
    // Leaves no empty room after the text: at width 100 with the caret at the end of 150 pixels,
    // the step above gives 76, and this pulls it back to 51.
    s.scrollX = std::max(0, std::min(s.scrollX, std::max(0, x.back() - width + 1)));
    // The clamp must not leave the caret outside, so its right edge is tested once more.
    if (at - s.scrollX > width - 1) s.scrollX = at - width + 1;
  }
  UpdateScrollBar(window, s);
}

void Relayout(HWND window, EditState& s) {
  Layout(window, s);
  // The new layout may have fewer lines than before, and the top line must still exist.
  s.firstLine = std::clamp(s.firstLine, 0, std::max(0, int(s.lines.size()) - 1));
  ScrollToCaret(window, s);
  InvalidateRect(window, nullptr, TRUE);
}

size_t SelStart(const EditState& s) { return std::min(s.anchor, s.caret); }
size_t SelEnd(const EditState& s) { return std::max(s.anchor, s.caret); }

// Positions are clamped and moved to whole characters before they are stored. A real change also
// ends the run of typing, so the next typed character starts a new undo step.
void SetSelection(HWND window, EditState& s, size_t anchor, size_t caret, bool scroll = true) {
  anchor = std::min(anchor, s.text.size());
  caret = std::min(caret, s.text.size());
  // A boundary never falls inside a CR LF pair or a character of several bytes.
  auto snap = [&](size_t i) {
    while (!IsCharacterBoundary(s.text, i)) --i;
    // In "a", CR LF, "b" the index 2 lies between CR and LF and becomes 1.
    return i > 0 && i < s.text.size() && s.text[i - 1] == '\r' && s.text[i] == '\n' ? i - 1 : i;
  };
  anchor = snap(anchor);
  caret = snap(caret);
  if (anchor == s.anchor && caret == s.caret) return;
  s.anchor = anchor;
  s.caret = caret;
  s.typing = false;
  if (scroll) ScrollToCaret(window, s);
  InvalidateRect(window, nullptr, TRUE);
}

// Call it before the text or selection changes; it overwrites the one earlier step.
void KeepForUndo(EditState& s) {
  s.canUndo = true;
  s.undoText = s.text;
  s.undoAnchor = s.anchor;
  s.undoCaret = s.caret;
}

// Keeps only what the field accepts of typed or pasted text.
std::string Filter(HWND window, const EditState& s, std::string insert) {
  const DWORD style = StyleOf(window);
  if (!IsMultiline(window)) {
    // One line: a pasted text ends at its first line break.
    const size_t stop = insert.find_first_of("\r\n");
    if (stop != std::string::npos) insert.resize(stop);
  }
  for (char& c : insert) {
    // Case changes work on single bytes, so the length stays the same.
    if (style & ES_UPPERCASE) c = char(std::toupper(static_cast<unsigned char>(c)));
    if (style & ES_LOWERCASE) c = char(std::tolower(static_cast<unsigned char>(c)));
  }
  (void)s;
  return insert;
}

// Replaces the selection by text. False when nothing changed.
bool ReplaceSelection(HWND window, EditState& s, std::string insert, bool undoable, bool typed) {
  // Filtering comes first, because the limits below must count what would really be inserted.
  insert = Filter(window, s, std::move(insert));
  const size_t from = SelStart(s), to = SelEnd(s);
  // The selection is about to go, so its bytes count as free: limit 10, text 8 and selection 3
  // leave room for 5. The comparison avoids unsigned wraparound when WM_SETTEXT has stored more
  // than the limit.
  const size_t room = s.limit > s.text.size() - (to - from) ? s.limit - (s.text.size() - (to - from)) : 0;
  bool full = false;
  if (insert.size() > room) {
    // Never half a character.
    size_t cut = room;
    while (cut > 0 && !IsCharacterBoundary(insert, cut)) --cut;
    insert.resize(cut);
    // A CR at the cut may have lost its LF, so it goes too.
    if (!insert.empty() && insert.back() == '\r') insert.pop_back();
    full = true;
  }
  // A one-line field that does not scroll takes only what it can show.
  if (!IsMultiline(window) && !(StyleOf(window) & ES_AUTOHSCROLL) && !insert.empty()) {
    const RECT format = FormatRect(window, s);
    const int width = int(format.right - format.left);
    auto widthWith = [&](const std::string& part) {
      const std::string candidate = s.text.substr(0, from) + part + s.text.substr(to);
      int total = 0;
      for (size_t i = 0; i < candidate.size(); ++i) total += Advance(window, s, candidate, i, total);
      return total;
    };
    // Drops characters from the end until the whole resulting text fits, not just the inserted
    // part.
    while (!insert.empty() && widthWith(insert) > width) {
      insert.resize(PreviousCharacterStart(insert, insert.size()));
      full = true;
    }
  }
  // Nothing to remove and nothing left to insert: the text, undo step and modified flag stay as
  // they are, and the parent hears at most EN_MAXTEXT.
  if (from == to && insert.empty()) {
    if (full) Notify(window, EN_MAXTEXT);
    return false;
  }
  // Further characters of a typing run keep the copy made at its start, so one undo removes the
  // run.
  if (undoable && !(typed && s.typing)) KeepForUndo(s);
  s.text.replace(from, to - from, insert);
  s.anchor = s.caret = from + insert.size();
  s.typing = typed;
  s.modified = true;
  s.goalX = -1;
  Relayout(window, s);
  // EN_UPDATE comes before the repaint and EN_CHANGE after it. Each answer is checked because the
  // state may have gone with the window; the result is still true, since the text did change.
  if (full && !Notify(window, EN_MAXTEXT)) return true;
  if (!Notify(window, EN_UPDATE)) return true;
  UpdateWindow(window);
  Notify(window, EN_CHANGE);
  return true;
}

std::string SelectedText(const EditState& s) { return s.text.substr(SelStart(s), SelEnd(s) - SelStart(s)); }

void Copy(HWND window, const EditState& s) {
  // An empty selection leaves the clipboard's contents alone, and a password is never copied out.
  if (SelStart(s) == SelEnd(s) || (StyleOf(window) & ES_PASSWORD)) return;
  const std::string text = SelectedText(s);
  if (!OpenClipboard(window)) return;
  EmptyClipboard();
  // One byte more for the terminating zero that CF_TEXT needs.
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, text.size() + 1);
  if (block != nullptr) {
    char* p = static_cast<char*>(GlobalLock(block));
    std::memcpy(p, text.c_str(), text.size() + 1);
    GlobalUnlock(block);
    // The clipboard owns the block from here on, so it is not freed.
    SetClipboardData(CF_TEXT, block);
  }
  CloseClipboard();
}

void Paste(HWND window, EditState& s) {
  if (IsReadOnly(window) || !OpenClipboard(window)) return;
  std::string text;
  if (HANDLE block = GetClipboardData(CF_TEXT)) {
    const char* p = static_cast<const char*>(GlobalLock(block));
    // The search for the zero stops at the block's size, in case another program left it out.
    if (p != nullptr) text.assign(p, strnlen(p, GlobalSize(block)));
    GlobalUnlock(block);
  }
  // Closed before the text is inserted, because that notifies the parent, whose code may want the
  // clipboard itself.
  CloseClipboard();
  if (!IsMultiline(window) || text.empty()) {
    ReplaceSelection(window, s, text, true, false);
    return;
  }
  // Lone line feeds or returns become CR LF in a field of several lines.
  std::string normal;
  for (size_t i = 0; i < text.size(); ++i) {
    // The CR of a pair is skipped and its LF then writes both, so existing pairs aren't doubled.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    if (text[i] == '\r' || text[i] == '\n') {
      normal += "\r\n";
      continue;
    }
    normal += text[i];
  }
  ReplaceSelection(window, s, normal, true, false);
}

void Undo(HWND window, EditState& s) {
  if (!s.canUndo) return;
  // Swapping instead of copying makes the undone state the next undo step, so repeated calls
  // switch between the two.
  std::swap(s.text, s.undoText);
  std::swap(s.anchor, s.undoAnchor);
  std::swap(s.caret, s.undoCaret);
  s.typing = false;
  s.modified = true;
  Relayout(window, s);
  if (!Notify(window, EN_UPDATE)) return;
  UpdateWindow(window);
  Notify(window, EN_CHANGE);
}

bool IsWordCharacter(char c) { return c != ' ' && c != '\t' && c != '\r' && c != '\n'; }

// Blanks are crossed first and then the word: in "ab cd", 5 goes to 3 and 3 goes to 0.
size_t WordLeft(const EditState& s, size_t i) {
  while (i > 0 && !IsWordCharacter(s.text[i - 1])) --i;
  while (i > 0 && IsWordCharacter(s.text[i - 1])) --i;
  return i;
}
// Crosses the word and then the blanks after it, landing on the next word: in "ab cd", 0 goes to
// 3.
size_t WordRight(const EditState& s, size_t i) {
  while (i < s.text.size() && IsWordCharacter(s.text[i])) ++i;
  while (i < s.text.size() && !IsWordCharacter(s.text[i])) ++i;
  return i;
}

size_t PreviousBoundary(const EditState& s, size_t i) {
  if (i == 0) return 0;
  // A CR LF pair is one step: after "a", CR LF, position 3 goes back to 1.
  if (i >= 2 && s.text[i - 1] == '\n' && s.text[i - 2] == '\r') return i - 2;
  return PreviousCharacterStart(s.text, i);
}
size_t NextBoundary(const EditState& s, size_t i) {
  if (i >= s.text.size()) return s.text.size();
  // The break length counts a CR LF pair as 2, where the character length covers only its first
  // byte.
  return i + std::max(BreakLength(s.text, i), CharacterLength(s.text, i));
}

// The character on another line at the x the caret keeps.
size_t VerticalMove(HWND window, EditState& s, int lines) {
  const int line = LineOf(s, s.caret);
  const Line& l = s.lines[size_t(line)];
  // Only the first move of a series measures the caret; later ones reuse the kept x.
  if (s.goalX < 0) s.goalX = Positions(window, s, l)[std::min(s.caret - l.start, l.length)];
  const int target = std::clamp(line + lines, 0, int(s.lines.size()) - 1);
  // On the first or last line the caret stays put instead of jumping to the kept x.
  if (target == line) return s.caret;
  const Line& t = s.lines[size_t(target)];
  return t.start + ColumnAtX(s, t, Positions(window, s, t), s.goalX);
}

void MoveCaret(HWND window, EditState& s, size_t to, bool extend, bool keepGoal = false) {
  const int goal = s.goalX;
  // Extending leaves the anchor in place; otherwise both ends go to the new position and the
  // selection closes.
  SetSelection(window, s, extend ? s.anchor : to, to);
  if (keepGoal) s.goalX = goal;
}

void KeyDown(HWND window, EditState& s, int key) {
  const bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
  const bool ctrl = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
  const bool multi = IsMultiline(window);
  switch (key) {
    case VK_LEFT:
      // A plain arrow closes a selection at the edge on its side without moving further.
      if (!shift && SelStart(s) != SelEnd(s) && !ctrl) MoveCaret(window, s, SelStart(s), false);
      else MoveCaret(window, s, ctrl ? WordLeft(s, s.caret) : PreviousBoundary(s, s.caret), shift);
      s.goalX = -1;
      return;
    case VK_RIGHT:
      if (!shift && SelStart(s) != SelEnd(s) && !ctrl) MoveCaret(window, s, SelEnd(s), false);
      else MoveCaret(window, s, ctrl ? WordRight(s, s.caret) : NextBoundary(s, s.caret), shift);
      s.goalX = -1;
      return;
    case VK_UP:
    case VK_DOWN:
      // One line has nowhere to go up or down, so these keys act as Left and Right.
      if (!multi) {
        MoveCaret(window, s, key == VK_UP ? PreviousBoundary(s, s.caret) : NextBoundary(s, s.caret), shift);
        s.goalX = -1;
        return;
      }
      // The kept x is not reset here, unlike after the other movements, so that the next Up or
      // Down still uses it.
      MoveCaret(window, s, VerticalMove(window, s, key == VK_UP ? -1 : 1), shift, true);
      return;
    case VK_PRIOR:
    case VK_NEXT:
      if (!multi) return;
      MoveCaret(window, s, VerticalMove(window, s, (key == VK_PRIOR ? -1 : 1) * VisibleLines(window, s)), shift,
                true);
      return;
    case VK_HOME: {
      const Line& l = s.lines[size_t(LineOf(s, s.caret))];
      // Ctrl goes to the start of the whole text; in a one-line field that is where the key always
      // goes.
      MoveCaret(window, s, ctrl || !multi ? 0 : l.start, shift);
      s.goalX = -1;
      return;
    }
    case VK_END: {
      const Line& l = s.lines[size_t(LineOf(s, s.caret))];
      MoveCaret(window, s, ctrl || !multi ? s.text.size() : l.start + l.length, shift);
      s.goalX = -1;
      return;
    }
    case VK_DELETE:
      if (IsReadOnly(window)) return;
      if (shift) {
        // Shift+Delete cuts.
        Copy(window, s);
        ReplaceSelection(window, s, "", true, false);
        return;
      }
      if (SelStart(s) == SelEnd(s)) {
        if (s.caret >= s.text.size()) return;
        // Without a selection the next character is selected first and then removed like one. Undo
        // therefore brings it back selected.
        s.anchor = NextBoundary(s, s.caret);
      }
      ReplaceSelection(window, s, "", true, false);
      return;
    case VK_INSERT:
      if (ctrl) Copy(window, s);
      else if (shift) Paste(window, s);
      return;
    default: return;
  }
}

void Character(HWND window, EditState& s, int c) {
  switch (c) {
    case 0x01:  // Ctrl+A
      SetSelection(window, s, 0, s.text.size());
      return;
    case 0x03:  // Ctrl+C
      Copy(window, s);
      return;
    case 0x16:  // Ctrl+V
      Paste(window, s);
      return;
    case 0x18:  // Ctrl+X
      if (IsReadOnly(window)) return;
      Copy(window, s);
      ReplaceSelection(window, s, "", true, false);
      return;
    case 0x1A:  // Ctrl+Z
      if (!IsReadOnly(window)) Undo(window, s);
      return;
    default: break;
  }
  if (IsReadOnly(window)) return;
  if (c == '\b') {
    if (SelStart(s) == SelEnd(s)) {
      if (s.caret == 0) return;
      // Stretches the selection over the previous character, or a whole CR LF pair.
      s.anchor = PreviousBoundary(s, s.caret);
      // One run of typing: Backspace over what was just typed stays in it.
      const bool typing = s.typing;
      ReplaceSelection(window, s, "", true, typing);
      return;
    }
    ReplaceSelection(window, s, "", true, false);
    return;
  }
  if (c == '\r' || c == '\n') {
    // The break is inserted as not typed, so it gets an undo step of its own and ends the typing
    // run.
    if (IsMultiline(window)) ReplaceSelection(window, s, "\r\n", true, false);
    return;
  }
  if (c == '\t') {
    if (IsMultiline(window)) ReplaceSelection(window, s, "\t", true, true);
    return;
  }
  // The remaining control characters are dropped.
  if (c < 0x20 || c == 0x7F) return;
  // The digit test covers typed characters; pasted text passes through Filter, which does not look
  // at this style.
  if ((StyleOf(window) & ES_NUMBER) && (c < '0' || c > '9')) {
    MessageBeep(0);
    return;
  }
  ReplaceSelection(window, s, std::string(1, char(c)), true, true);
}

// Draws in layers: background, each line in plain ink, the selected part again over a highlight
// band, and last the caret. WM_ERASEBKGND does nothing, so the whole client area is filled here.
void Paint(HWND window, EditState& s) {
  PAINTSTRUCT ps{};
  HDC dc = BeginPaint(window, &ps);
  RECT client{};
  GetClientRect(window, &client);
  const bool enabled = IsWindowEnabled(window) != FALSE;
  const bool grey = !enabled || IsReadOnly(window);
  HWND parent = GetParent(window);
  HBRUSH brush = nullptr;
  // The parent may choose the brush and set the text colour on the device context; a null answer
  // gets the system colours. Read-only and disabled fields ask as a static control.
  if (parent != nullptr)
    brush = reinterpret_cast<HBRUSH>(SendMessage(parent, grey ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT,
                                                 reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(window)));
  if (brush == nullptr) {
    brush = GetSysColorBrush(grey ? COLOR_BTNFACE : COLOR_WINDOW);
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  }
  FillRect(dc, &client, brush);
  if (!enabled) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
  // Kept because drawing a selection changes the text colour; each line starts again from it.
  const COLORREF ink = GetTextColor(dc);
  HGDIOBJ oldFont = SelectObject(dc, FontOf(s));
  SetBkMode(dc, TRANSPARENT);
  const RECT format = FormatRect(window, s);
  // Keeps text that is scrolled sideways out of the margins.
  HRGN clip = CreateRectRgn(format.left, client.top, format.right, client.bottom);
  SelectClipRgn(dc, clip);
  const bool focused = GetFocus() == window;
  const bool showSelection = focused || (StyleOf(window) & ES_NOHIDESEL);
  const size_t selFrom = SelStart(s), selTo = SelEnd(s);
  // One line more than fits whole, for the part of a line visible at the bottom.
  const int shown = VisibleLines(window, s) + 1;
  for (int i = s.firstLine; i < int(s.lines.size()) && i < s.firstLine + shown; ++i) {
    const Line& l = s.lines[size_t(i)];
    const int y = format.top + (i - s.firstLine) * s.lineHeight;
    const std::vector<int> x = Positions(window, s, l);
    std::string drawn(l.length, ' ');
    std::vector<int> dx(l.length, 0);
    for (size_t k = 0; k < l.length; ++k) {
      const char c = Shown(window, s, s.text[l.start + k]);
      // A tab is drawn as a space stretched to the tab's width. The widths array has one entry per
      // byte, with 0 for the later bytes of a longer character.
      drawn[k] = c == '\t' ? ' ' : c;
      dx[k] = x[k + 1] - x[k];
    }
    const int left = format.left - s.scrollX;
    SetTextColor(dc, ink);
    ExtTextOut(dc, left, y, 0, nullptr, drawn.data(), UINT(drawn.size()), dx.data());
    if (!showSelection || selFrom == selTo) continue;
    // The selected part of the line, on the highlight colour; a selected
    // line break shows as a little room at the line's end.
    const size_t a = std::clamp(selFrom, l.start, l.start + l.length) - l.start;
    // The selection is cut to this line: for a line from 10 with length 5 and a selection of 12 to
    // 30, a is 2 and b is 5.
    const size_t b = std::clamp(selTo, l.start, l.start + l.length) - l.start;
    int right = left + x[b];
    if (selTo > l.start + l.length && selFrom <= l.start + l.length && i + 1 < int(s.lines.size()))
      right += s.widths[uint8_t(' ')];
    // The selection doesn't touch this line, not even its break.
    if (a == b && right == left + x[b]) continue;
    RECT band{left + x[a], y, right, y + s.lineHeight};
    FillRect(dc, &band, GetSysColorBrush(COLOR_HIGHLIGHT));
    SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
    if (b > a) ExtTextOut(dc, left + x[a], y, 0, nullptr, drawn.data() + a, UINT(b - a), dx.data() + a);
  }
  if (focused && enabled && (selFrom == selTo || !IsReadOnly(window))) {
    const POINT p = PointOf(window, s, s.caret);
    // The caret is a column one pixel wide that inverts what lies under it, so it shows on any
    // background. It must be drawn last.
    if (p.y >= client.top && p.y < client.bottom) PatBlt(dc, p.x, p.y, 1, s.lineHeight, DSTINVERT);
  }
  // The clip region and the font are taken out of the device context before the region is deleted
  // and painting ends.
  SelectClipRgn(dc, nullptr);
  DeleteObject(clip);
  SelectObject(dc, oldFont);
  EndPaint(window, &ps);
}

void Scroll(HWND window, EditState& s, int code, int position) {
  const int shown = VisibleLines(window, s);
  // The furthest top line that still fills the field: with 20 lines and 5 shown it is 15.
  const int top = std::max(0, int(s.lines.size()) - shown);
  int line = s.firstLine;
  switch (code) {
    case SB_LINEUP: --line; break;
    case SB_LINEDOWN: ++line; break;
    case SB_PAGEUP: line -= shown; break;
    case SB_PAGEDOWN: line += shown; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: line = position; break;
    case SB_TOP: line = 0; break;
    case SB_BOTTOM: line = top; break;
    default: return;
  }
  line = std::clamp(line, 0, top);
  // Nothing moved, so there is no redraw and no EN_VSCROLL.
  if (line == s.firstLine) return;
  s.firstLine = line;
  UpdateScrollBar(window, s);
  InvalidateRect(window, nullptr, TRUE);
  Notify(window, EN_VSCROLL);
}

size_t ToIndex(const EditState& s, WPARAM value) {
  const intptr_t v = intptr_t(value);
  // Negative values mean the end of the text, so selecting from 0 to -1 takes all of it.
  return v < 0 ? s.text.size() : std::min(size_t(v), s.text.size());
}

}  // namespace

// WM_NCCREATE attaches the state before other messages can use it. Messages without a state,
// earlier or after WM_NCDESTROY, go to DefWindowProc. The window class must reserve extra bytes
// for one pointer.
LRESULT EditWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* s = new EditState;
    SetWindowLongPtr(window, 0, reinterpret_cast<LONG_PTR>(s));
    const auto* cs = reinterpret_cast<const CREATESTRUCT*>(lParam);
    // A value up to 0xFFFF is a resource number, not the address of a text.
    if (cs != nullptr && cs->lpszName != nullptr && reinterpret_cast<uintptr_t>(cs->lpszName) > 0xFFFF)
      s->text = cs->lpszName;
    if (!IsMultiline(window)) {
      const size_t stop = s->text.find_first_of("\r\n");
      if (stop != std::string::npos) s->text.resize(stop);
    }
    // Widths must exist before the first layout, which WM_CREATE or WM_SIZE does; until then there
    // are no lines.
    Measure(window, *s);
    return TRUE;
  }
  EditState* state = StateOf(window);
  if (state == nullptr) return DefWindowProc(window, message, wParam, lParam);
  EditState& s = *state;
  switch (message) {
    case WM_NCDESTROY:
      // The slot is cleared before the delete, so a later message finds null and not a dead
      // pointer.
      SetWindowLongPtr(window, 0, 0);
      delete state;
      return 0;
    case WM_CREATE:
    case WM_SIZE:
      Relayout(window, s);
      return 0;
    case WM_PAINT: Paint(window, s); return 0;
    // Says the background is done, because Paint fills it; erasing first would only flicker.
    case WM_ERASEBKGND: return 1;
    case WM_SETFONT:
      s.font = reinterpret_cast<HFONT>(wParam);
      Measure(window, s);
      // Relayout is not used here because it always invalidates, and the sender decides about
      // redrawing through lParam.
      Layout(window, s);
      ScrollToCaret(window, s);
      if (lParam) InvalidateRect(window, nullptr, TRUE);
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(s.font);
    case WM_SETTEXT: {
      const char* text = reinterpret_cast<const char*>(lParam);
      s.text = text != nullptr ? text : "";
      if (!IsMultiline(window)) {
        const size_t stop = s.text.find_first_of("\r\n");
        if (stop != std::string::npos) s.text.resize(stop);
      }
      // A new text starts afresh: selection and scrolling go to the start, and undo and the
      // modified flag are cleared. The byte limit isn't applied to it.
      s.anchor = s.caret = 0;
      s.scrollX = 0;
      s.firstLine = 0;
      s.modified = false;
      s.canUndo = false;
      s.typing = false;
      s.goalX = -1;
      Relayout(window, s);
      if (Notify(window, EN_UPDATE)) Notify(window, EN_CHANGE);
      return TRUE;
    }
    case WM_GETTEXT: {
      if (wParam == 0 || lParam == 0) return 0;
      // The size includes the zero: a buffer of 5 gets at most 4 bytes of text. The answer leaves
      // the zero out.
      const size_t n = std::min(s.text.size(), size_t(wParam) - 1);
      std::memcpy(reinterpret_cast<char*>(lParam), s.text.data(), n);
      reinterpret_cast<char*>(lParam)[n] = 0;
      return LRESULT(n);
    }
    case WM_GETTEXTLENGTH: return LRESULT(s.text.size());
    case WM_GETDLGCODE: {
      // Characters and arrows stay with the field, while Tab is not claimed, so the dialog can use
      // it to move on.
      LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
      // A field of several lines that wants Enter takes it from the dialog.
      const MSG* m = reinterpret_cast<const MSG*>(lParam);
      if (IsMultiline(window) && (StyleOf(window) & ES_WANTRETURN) && m != nullptr &&
          m->message == WM_KEYDOWN && m->wParam == WPARAM(VK_RETURN))
        code |= DLGC_WANTALLKEYS;
      return code;
    }
    case WM_SETFOCUS:
      InvalidateRect(window, nullptr, TRUE);
      Notify(window, EN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      s.selecting = false;
      // Text typed after the focus comes back starts a new undo step.
      s.typing = false;
      InvalidateRect(window, nullptr, TRUE);
      Notify(window, EN_KILLFOCUS);
      return 0;
    case WM_ENABLE:
      InvalidateRect(window, nullptr, TRUE);
      return 0;
    case WM_LBUTTONDOWN: {
      if (GetFocus() != window) SetFocus(window);
      // Changing the focus runs other code, which may destroy the field or move the focus on; the
      // state can't be used then.
      if (!IsWindow(window) || GetFocus() != window) return 0;
      const size_t at = IndexAt(window, s, {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      MoveCaret(window, s, at, (wParam & MK_SHIFT) != 0);
      s.goalX = -1;
      s.selecting = true;
      // With the mouse captured, the drag continues to select outside the field.
      SetCapture(window);
      return 0;
    }
    case WM_MOUSEMOVE:
      if (s.selecting && GetCapture() == window) {
        const size_t at = IndexAt(window, s, {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        MoveCaret(window, s, at, true);
        s.goalX = -1;
      }
      return 0;
    case WM_LBUTTONUP:
      if (s.selecting) {
        // Cleared first, because releasing the capture sends WM_CAPTURECHANGED back to this
        // window.
        s.selecting = false;
        if (GetCapture() == window) ReleaseCapture();
      }
      return 0;
    case WM_LBUTTONDBLCLK: {
      // The word under the pointer.
      if (GetFocus() != window) SetFocus(window);
      const size_t at = IndexAt(window, s, {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      // The blanks after the word are taken too: a double click on the first word of "ab cd"
      // selects 0 to 3.
      size_t from = at, to = at;
      while (from > 0 && IsWordCharacter(s.text[from - 1])) --from;
      while (to < s.text.size() && IsWordCharacter(s.text[to])) ++to;
      while (to < s.text.size() && (s.text[to] == ' ' || s.text[to] == '\t')) ++to;
      SetSelection(window, s, from, to);
      return 0;
    }
    case WM_CAPTURECHANGED:
      // Another window took the mouse, so the button's release may never arrive here.
      s.selecting = false;
      return 0;
    case WM_KEYDOWN: KeyDown(window, s, int(wParam)); return 0;
    case WM_CHAR: Character(window, s, int(wParam & 0xFF)); return 0;
    // The thumb position arrives as 16 bits in the high word.
    case WM_VSCROLL: Scroll(window, s, LOWORD(wParam), int16_t(HIWORD(wParam))); return 0;
    case WM_CUT:
      if (IsReadOnly(window)) return 0;
      Copy(window, s);
      ReplaceSelection(window, s, "", true, false);
      return 0;
    case WM_COPY: Copy(window, s); return 0;
    case WM_PASTE: Paste(window, s); return 0;
    case WM_CLEAR:
      if (!IsReadOnly(window)) ReplaceSelection(window, s, "", true, false);
      return 0;
    case WM_UNDO:
    case EM_UNDO:
      Undo(window, s);
      return s.canUndo ? TRUE : FALSE;
    case EM_GETSEL: {
      // The optional pointers get the full values; the packed answer below caps each at 65535.
      if (wParam != 0) *reinterpret_cast<DWORD*>(wParam) = DWORD(SelStart(s));
      if (lParam != 0) *reinterpret_cast<DWORD*>(lParam) = DWORD(SelEnd(s));
      return MAKELRESULT(int(std::min<size_t>(SelStart(s), 0xFFFF)), int(std::min<size_t>(SelEnd(s), 0xFFFF)));
    }
    case EM_SETSEL: {
      if (intptr_t(wParam) == -1) {
        // A start of -1 drops the selection and leaves the caret where it is.
        SetSelection(window, s, s.caret, s.caret);
        return 0;
      }
      // The first value becomes the anchor and the second the caret, so 5 and 2 select the same
      // text as 2 and 5 but leave the caret at 2.
      SetSelection(window, s, ToIndex(s, wParam), ToIndex(s, WPARAM(lParam)));
      return 0;
    }
    case EM_GETRECT:
      if (lParam != 0) *reinterpret_cast<RECT*>(lParam) = FormatRect(window, s);
      return 0;
    case EM_SCROLL: Scroll(window, s, int(wParam), 0); return TRUE;
    case EM_LINESCROLL:
      // Turned into an absolute position, which Scroll clamps to the range.
      if (IsMultiline(window)) Scroll(window, s, SB_THUMBPOSITION, s.firstLine + int(lParam));
      return TRUE;
    case EM_SCROLLCARET:
      ScrollToCaret(window, s);
      InvalidateRect(window, nullptr, TRUE);
      return TRUE;
    case EM_GETMODIFY: return s.modified ? TRUE : FALSE;
    case EM_SETMODIFY: s.modified = wParam != 0; return 0;
    case EM_GETLINECOUNT: return LRESULT(s.lines.size());
    case EM_LINEINDEX: {
      const int line = intptr_t(wParam) < 0 ? LineOf(s, s.caret) : int(wParam);
      if (line >= int(s.lines.size())) return -1;
      return LRESULT(s.lines[size_t(line)].start);
    }
    case EM_LINELENGTH: {
      if (intptr_t(wParam) < 0) {
        // The unselected characters on the selection's lines.
        const Line& first = s.lines[size_t(LineOf(s, SelStart(s)))];
        const Line& last = s.lines[size_t(LineOf(s, SelEnd(s)))];
        // For a line of 11 characters from 0 with 2 to 5 selected: 2 before plus 11 - 5 = 6 after
        // gives 8.
        return LRESULT((SelStart(s) - first.start) + (last.start + last.length - std::min(SelEnd(s), last.start + last.length)));
      }
      return LRESULT(s.lines[size_t(LineOf(s, ToIndex(s, wParam)))].length);
    }
    case EM_LINEFROMCHAR: return LineOf(s, intptr_t(wParam) < 0 ? s.caret : ToIndex(s, wParam));
    case EM_GETLINE: {
      if (lParam == 0 || wParam >= s.lines.size()) return 0;
      char* buffer = reinterpret_cast<char*>(lParam);
      // The caller puts the buffer's size in its first two bytes, so it is read before the text
      // overwrites them. No zero is added; the answer is the count copied.
      const size_t size = size_t(uint8_t(buffer[0]) | (uint8_t(buffer[1]) << 8));
      const Line& l = s.lines[wParam];
      const size_t n = std::min(size, l.length);
      std::memcpy(buffer, s.text.data() + l.start, n);
      return LRESULT(n);
    }
    case EM_REPLACESEL:
      ReplaceSelection(window, s, lParam != 0 ? reinterpret_cast<const char*>(lParam) : "", wParam != 0, false);
      return 0;
    case EM_LIMITTEXT:
      // Applies to later insertions; text already longer is not cut.
      s.limit = wParam == 0 ? kNoLimit : size_t(wParam);
      return 0;
    case EM_GETLIMITTEXT: return LRESULT(s.limit);
    case EM_CANUNDO: return s.canUndo ? TRUE : FALSE;
    case EM_EMPTYUNDOBUFFER: s.canUndo = false; return 0;
    case EM_SETPASSWORDCHAR:
      s.passwordChar = char(wParam);
      // Character 0 turns hiding off by removing the style, and any other turns it on. The shown
      // widths change either way, so the text is laid out again.
      if (wParam == 0)
        SetWindowLongPtr(window, GWL_STYLE, LONG_PTR(StyleOf(window) & ~ES_PASSWORD));
      else
        SetWindowLongPtr(window, GWL_STYLE, LONG_PTR(StyleOf(window) | ES_PASSWORD));
      Relayout(window, s);
      return 0;
    case EM_GETFIRSTVISIBLELINE: return IsMultiline(window) ? s.firstLine : 0;
    case EM_SETREADONLY:
      SetWindowLongPtr(window, GWL_STYLE,
                       LONG_PTR(wParam ? StyleOf(window) | ES_READONLY : StyleOf(window) & ~ES_READONLY));
      InvalidateRect(window, nullptr, TRUE);
      return TRUE;
    case EM_POSFROMCHAR: {
      // An index past the end gives the point after the last character.
      const POINT p = PointOf(window, s, std::min(size_t(wParam), s.text.size()));
      return MAKELRESULT(int(p.x), int(p.y));
    }
    case EM_CHARFROMPOS: {
      const size_t at = IndexAt(window, s, {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      // The low word is the index, capped at 65535, and the high word its line.
      return MAKELRESULT(int(std::min<size_t>(at, 0xFFFF)), LineOf(s, at));
    }
    default: return DefWindowProc(window, message, wParam, lParam);
  }
}
