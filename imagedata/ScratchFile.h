#pragma once
// The scratch files: the back end of the 'vm  ' suite. Up to two headerless
// files of fixed-size pages (type '8BVM', creator '8RUZ'): the primary file on
// the primary scratch volume and a secondary file on another volume. They are
// named when the VM starts, created and sized when pages are first claimed,
// and deleted at quit. Global page p (1-based) lies in the primary file at
// (p - 1) x P while p <= P1, else in the secondary file at (p - P1 - 1) x P.
//
// A page's stored length is 0 (no data), a positive raw byte count, or a
// negative compressed byte count; the compressed form is used when it saves
// at least a fifth. Writes are padded with zeros to a multiple of 512 bytes.
#include <cstdint>
#include <string>

#include "imagedata/ScratchFileBatch.h"
#include "imagedata/VMRoutines.h"
#include "toolbox/ErrorCodes.h"
#include "toolbox/Memory.h"

// The scratch disk is full while growing the secondary file.
constexpr ErrorCode kSecondaryScratchFullErr = ErrorCode(uint16_t(40516));
// The primary scratch disk is full and there is no secondary file.
constexpr ErrorCode kScratchFullErr = ErrorCode(uint16_t(40526));

// Names the scratch files (primary on the named volume, else the system
// folder's; secondary only on another existing volume) and makes the
// compression buffer. Installs the back-end cells of the 'vm  ' suite.
// Answers 0 or the error.
ErrorCode OpenScratch(int32_t pageSize, const std::string& primaryVolume,
                      const std::string& secondaryVolume);
// Waits for every transfer, closes and deletes the files, frees the buffers.
void CloseScratch();

// Creates and sizes the files to the pages claimed; answers 0 or the error.
ErrorCode MakeScratchReady();
bool IsScratchReady();
// Claims n more pages (the files grow when they are ready); 0 or the error.
ErrorCode GrowPageLimit(int32_t count);
void ShrinkPageLimit(int32_t count);
// Moves used pages above the limit into free pages below it, then trims.
void CompactPages(bool compact);
void CopyPage(int32_t from, int32_t to);
void TrimPageTable();
void FlushScratch();

int32_t AllocatePageAfter(VMBlockId owner, int32_t hint, int32_t count);
int32_t AllocatePage(VMBlockId owner);
void FreePage(int32_t page);
void ClearPageData(int32_t page);
void SetScratchPageStored(int32_t page, int32_t length);
int32_t GetScratchPageStored(int32_t page);
void SetPageOwner(VMBlockId owner, int32_t page);

// The file reference (0 for a page without a file), whether that file takes
// queued transfers, and the byte offset of a page.
void LocatePage(int32_t page, int16_t& fileReference, bool& asynchronous, int32_t& offset);

// Immediate transfers of one batch entry through the compression buffer.
void WritePageNow(ScratchBatchEntry& entry);
void ReadPageNow(ScratchBatchEntry& entry);
// One file transfer at a position: the count is rounded up to 512 bytes; the
// bytes past it are zeros on disk. With a bounce buffer the data is copied
// through it. Raises the file error.
void WriteScratch(int16_t fileReference, uint8_t* data, uint8_t* bounce, int32_t position,
                  int32_t count);
void ReadScratch(int16_t fileReference, uint8_t* data, uint8_t* bounce, int32_t position,
                 int32_t count);

// Free bytes on the volumes of the open scratch files, at most 2^31 - 1.
ErrorCode ScratchFreeBytes(int32_t& bytes);
// Free bytes on the named (or default) scratch volumes, at most 2^31 - 1.
int32_t ScratchSpaceFree(const std::string& primaryVolume, const std::string& secondaryVolume);

bool ScratchCompressionOn();
int32_t ScratchPageSize();
uint8_t* ScratchCompressionBuffer();

// What the files hold, for checks: pages in each file, whether each exists,
// and their full paths (empty when there is no file object).
struct ScratchFileState {
  int32_t primaryPages = 0;
  int32_t secondaryPages = 0;
  bool primaryOpen = false;
  bool secondaryOpen = false;
  bool primaryAsynchronous = false;
  std::string primaryPath;
  std::string secondaryPath;
};
ScratchFileState GetScratchFileState();

// Splits a non-negative double into two 32-bit words: high = floor(x / 2^32),
// low = x - high x 2^32. Negative values give 0 and 0.
void DoubleToHighLow(double x, uint32_t out[2]);

// Installs every back-end cell of the 'vm  ' suite (OpenScratch does this).
void InstallScratchFileRoutines();

// The remaining cells of the 'vm  ' suite, for plug-ins and replacements.
namespace vm {
using NoRegion = Slot<0, void(void** address, int32_t* size)>;
using HostMemoryBlock = Slot<1, void(int16_t flag, void** address, int32_t* size)>;
using NoRegionToo = Slot<2, void(void** address, int32_t* size)>;
using ChoosePageSize = Slot<3, void(int32_t budget, int32_t* pageSize, int32_t* other)>;
using TileGeometry = Slot<4, void(int32_t height, int32_t width, int16_t depth, int32_t pageBytes,
                                  int16_t* rows, int16_t* columns, int16_t* rowBytes)>;
using VMNewHandle = Slot<5, MemoryHandle(int32_t size)>;
using VMSetHandleSize = Slot<6, int16_t(MemoryHandle handle, int32_t size)>;
using VMDisposeHandle = Slot<7, void(MemoryHandle handle)>;
using ScratchFreeBytes = Slot<8, int16_t(int32_t* bytes)>;
using OpenScratch = Slot<9, int16_t(int32_t pageSize, int32_t unused, const char* primary,
                                    const char* secondary)>;
using CloseScratch = Slot<10, void()>;
using SetCompressionBuffer = Slot<11, void(uint8_t* buffer)>;
using CopyPage = Slot<17, void(int32_t from, int32_t to)>;
using TrimPageTable = Slot<18, void()>;
using FlushScratch = Slot<19, void()>;
using LocatePage = Slot<24, void(int32_t page, int16_t* fileReference, uint8_t* asynchronous,
                                 int32_t* offset)>;
using CompareByPage = Slot<38, int(const ScratchBatchEntry* a, const ScratchBatchEntry* b)>;
using SortBatch = Slot<39, void(ScratchBatchEntry** entries, int32_t count)>;
using WriteBatchEntries = Slot<40, void(ScratchBatchEntry** entries, int32_t count)>;
using ReadBatchEntries = Slot<41, void(ScratchBatchEntry** entries, int32_t count)>;
using WritePageNow = Slot<42, void(ScratchBatchEntry* entry)>;
using ReadPageNow = Slot<43, void(ScratchBatchEntry* entry)>;
using HostScratchBytes = Slot<50, int32_t()>;
using WriteNoFile = Slot<51, void(int16_t fileReference, uint8_t* data, uint8_t* bounce,
                                  int32_t position, int32_t count)>;
using ReadNoFile = Slot<52, void(int16_t fileReference, uint8_t* data, uint8_t* bounce,
                                 int32_t position, int32_t count)>;
using WriteScratch = Slot<53, void(int16_t fileReference, uint8_t* data, uint8_t* bounce,
                                   int32_t position, int32_t count)>;
using ReadScratch = Slot<54, void(int16_t fileReference, uint8_t* data, uint8_t* bounce,
                                  int32_t position, int32_t count)>;
using CompressWords = Slot<55, int32_t(uint8_t* data, uint8_t* out, int32_t bytes)>;
using ExpandWords = Slot<56, void(const uint8_t* compressed, uint8_t* out, int32_t bytes)>;
using PadRowsForCompression = Slot<57, void(uint8_t* data, int16_t rows, int32_t width,
                                            int32_t stride)>;
using ScratchSpaceFree = Slot<67, int32_t(const char* primary, const char* secondary)>;
}  // namespace vm
