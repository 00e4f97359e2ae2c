#pragma once
// Starting and stopping the virtual memory. It starts as the Init step of the
// blank-keyed preference unit of the start-up order "virtual-memory" and shuts
// down as its Terminate step, when the scratch files are deleted.
#include <cstdint>
#include <functional>
#include <string>

// What the start-up asks of the layers around the VM. Each is filled in by
// the layer that owns it; until then the stand-in noted applies.
struct VMStartupServices {
  // The memory budget in bytes (the reserved heap for page-size blocks, at
  // least 1,048,576). Stand-in: half the physical memory free, within 2^31-1.
  std::function<int64_t()> applicationMemory;
  // The primary and secondary scratch volume names of the memory
  // preferences. Stand-in: none (the system folder's volume, no secondary).
  std::function<void(std::string& primary, std::string& secondary)> scratchVolumes;
  // The memory and scratch-disk preferences dialog (kind 2 warns that space
  // is short). Stand-in: nothing.
  std::function<void(int kind)> runMemoryPreferencesDialog;
  // Whether Ctrl and Alt are both held. Stand-in: no.
  std::function<bool()> controlAndAltHeld;
  // The application's modal depth. Stand-in: 0.
  std::function<int()> modalDepth;
  // Bytes of the mask of the largest screen device. Stand-in: 0.
  std::function<int32_t()> screenMaskBytes;
};
VMStartupServices& GetVMStartupServices();

// The page size for a memory budget: 16,384 bytes; 32,768 from 8,388,608;
// 65,536 from 12,582,912.
int32_t ChoosePageSize(int64_t budget);
// The memory budget the VM starts with.
int64_t ApplicationMemoryBudget();

// The Init step: asks for the memory preferences when scratch space is short
// (under 3 MB) or Ctrl and Alt are held, sets the VM up, installs the
// clean-up commands and the idle behaviours, and registers the shared buffer
// pool with the preferences loader.
void VMStartUp();
// Sets the page size, the row buffer, the buffer pool and the scratch store,
// and names the scratch files. Raises the scratch error, or -108 when the
// budget cannot hold the store's 16 buffers.
void VMSetUp(const std::string& primaryVolume, const std::string& secondaryVolume);
// The Terminate step: removes the clean-up commands and the behaviours, then
// shuts the VM down.
void VMTerminate();
// Closes and deletes the scratch files and frees the VM's memory.
void VMShutDown();

// The page size other subsystems read to size their work in pages.
int32_t VMPageSizeCopy();
