#pragma once
// The checks a tool makes before it changes a document: each raises its
// alert as a failure (the failure alert shows the reason) and so ends the
// tool's action before anything changed.
#include <cstdint>

#include "toolbox/ErrorCodes.h"

class TRasterView;

constexpr ErrorCode kSixteenBitImageAlert = ErrorCode(39816);
constexpr ErrorCode kSixteenBitGrayscaleAlert = ErrorCode(39826);
constexpr ErrorCode kBitmapImageAlert = ErrorCode(40426);
constexpr ErrorCode kIndexedTargetAlert = ErrorCode(40416);
constexpr ErrorCode kNoChannelRoomAlert = ErrorCode(40016);
constexpr ErrorCode kTargetChannelHiddenAlert = ErrorCode(39716);
constexpr ErrorCode kTargetChannelsHiddenAlert = ErrorCode(39726);
constexpr ErrorCode kCurrentLayerHiddenAlert = ErrorCode(39736);

// 16 bits per channel: 39826 for grayscale, else 39816.
void Reject16BitImage(TRasterView* view);
// Bitmap mode: 40426. Answers the view.
TRasterView* RequireNonBitmapImage(TRasterView* view);
void RequireEditableImage(TRasterView* view);
// Bitmap mode: 40426; indexed colour with channel 0 targeted: 40416.
void CheckTargetIsImage(TRasterView* view);
// True when painting may go on; else the alert: 39736 when the current
// layer of a layered document is missing or hidden; else, when no targeted
// channel is shown, 39716 for one targeted channel and 39726 for several.
bool CheckChannelTarget(TRasterView* view, ErrorCode& alert);
void CheckChannelTargetOrFail(TRasterView* view);
void CheckToolTarget(TRasterView* view);
// An editable image that can take another channel, else 40016.
void RequireChannelRoom(TRasterView* view);
