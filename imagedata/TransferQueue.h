#pragma once
// The transfer queue: page transfers to and from scratch files that allow
// queued I/O run on the scratch I/O worker. It owns 64 transfer slots, two
// I/O requests with their own buffers, and five locked queues (free slots,
// normal, urgent, done, free requests). The UI thread fills slots and
// finishes them; the worker performs the transfers and runs the completion,
// which also compresses and expands page data, unless the UI thread waits
// for transfers: it then performs the listed ones itself, in their order.
//
// A failed transfer is finished like any other: its block goes back to what
// it was before (a write's page stays changed in memory, a read's page stays
// on disk) and the error waits, pending, for the next wait on any slot, which
// raises it. Waits never spin for ever.
#include <cstdint>

#include "imagedata/ScratchFileBatch.h"
#include "toolbox/ErrorCodes.h"

constexpr int kTransferSlotCount = 64;

// Puts the entry's transfer into a slot (waiting for a free one when all 64
// are taken) and starts transfers.
void QueueTransfer(const ScratchBatchEntry& entry, bool write);
// Hands queued slots (urgent first) to free I/O requests.
void StartTransfers();
// Finishes the slots the worker is done with (UI thread).
void ProcessFinished();

// Withdraws a transfer still queued, else waits for it.
void CancelTransfer(int16_t slot);
// Waits until the slot is free; a slot still in the normal queue moves to
// the urgent queue first.
void WaitTransfer(int16_t slot);
void WaitAllTransfers();

// Installs the two request buffers (each page size + page size / 64 bytes;
// none while queued I/O is off).
void SetTransferBuffers(uint8_t* first, uint8_t* second);
// Transfers taken and not yet finished.
int32_t OutstandingTransfers();
// The error a failed queued transfer left, 0 when none (for checks).
ErrorCode PendingTransferError();
// The block a taken slot transfers; 0 for a free slot or a number that names
// no slot (for checks).
VMBlockId TransferSlotBlock(int16_t slot);
// Empties every queue and slot (scratch start-up, after all transfers ended).
void ResetTransferQueue();
