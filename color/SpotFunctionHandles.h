#pragma once
// The custom spot functions that halftone screens share by handle. Every
// such handle the screens make goes into one list for the program; at each
// menu set-up a behaviour on the application disposes the handles that no
// holder reports any more, unless a print set-up is in progress.
#include <functional>

#include "toolbox/Memory.h"

// Two empty or null handles are equal; else equal sizes and equal bytes.
bool EqualHandles(MemoryHandle a, MemoryHandle b);

// The next menu set-up looks for handles nobody holds.
void MarkHandleListChanged();
// Appended after the last entry; null is ignored.
void AddToHandleList(MemoryHandle handle);
// A holder reports one custom handle it holds.
void NoteHandleListRemoval(MemoryHandle handle);
// Asks every holder for its handles.
bool IsHandleInUse(MemoryHandle handle);
int CountListedSpotHandles();

// A holder of custom handles (the default screen, the screen sets, the
// print settings of the open documents) reports each of them through
// NoteHandleListRemoval when asked.
class TSpotHandleHolder {
 public:
  explicit TSpotHandleHolder(std::function<void()> report);
  ~TSpotHandleHolder();
  TSpotHandleHolder(const TSpotHandleHolder&) = delete;
  TSpotHandleHolder& operator=(const TSpotHandleHolder&) = delete;
  void Report() const { report_(); }

 private:
  std::function<void()> report_;
};

// While one exists (a print set-up in progress) no handle is disposed; its
// end marks the list changed.
class TSpotHandleHold {
 public:
  TSpotHandleHold();
  ~TSpotHandleHold();
  TSpotHandleHold(const TSpotHandleHold&) = delete;
  TSpotHandleHold& operator=(const TSpotHandleHold&) = delete;
};

// Attaches the behaviour to the application and starts an empty list (the
// start-up step of the unit ordered as "compositing").
void InstallBigHandleBehaviour();
