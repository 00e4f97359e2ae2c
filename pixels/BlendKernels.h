#pragma once
// The blend-mode kernels ('blnd' slots 91-108 and 115) and the mask routines
// the compositing engine uses for transparency, layer masks and blend-if
// ranges (slots 109-114 and 116-123).
#include <cstdint>

#include "pixels/BlendRoutines.h"

// The argument block of every blend-mode kernel: one rectangle of one 8-bit
// channel of source, destination and mask, each with its own row bytes and
// column step. Byte fields sit in 32-bit slots whose other bytes no kernel
// reads.
struct BlendParams {
  int32_t version = 1;  // any other value makes the kernel do nothing
  int16_t rows = 0;
  int16_t columns = 0;
  const uint8_t* source = nullptr;  // null: every source sample is constantColour
  int32_t sourceRowBytes = 0;
  int32_t sourceColumnStep = 1;
  uint8_t constantColour = 0;
  uint8_t* destination = nullptr;  // null: nothing is done
  int32_t destinationRowBytes = 0;
  int32_t destinationColumnStep = 1;
  const uint8_t* mask = nullptr;  // null: the mask is 255 everywhere
  int32_t maskRowBytes = 0;
  int32_t maskColumnStep = 1;
  uint8_t opacity = 255;                // 0 makes the kernel do nothing
  const uint8_t* blendTable = nullptr;  // 256 x 256, source x 256 + destination
  int32_t reserved = 0;
};

using BlendKernel = void(const BlendParams* params);

// What a kernel call blends: a source or a constant colour, with or without a
// mask, at full or partial opacity (the value is 4 with a source, + 2 with a
// mask, + 1 when the opacity is not 255).
enum class BlendCase {
  kConstant = 0,
  kConstantPartial = 1,
  kConstantMasked = 2,
  kConstantMaskedPartial = 3,
  kSource = 4,
  kSourcePartial = 5,
  kSourceMasked = 6,
  kSourceMaskedPartial = 7,
};

// The kernel preamble: skip test, contiguity test and case.
bool BlendParamsSkip(const BlendParams& p);
bool BlendParamsContiguous(const BlendParams& p);
bool ToneParamsContiguous(const BlendParams& p);
BlendCase BlendParamsCase(const BlendParams& p);

BlendKernel NormalKernel;           // 91
BlendKernel MultiplyKernel;         // 92
BlendKernel ScreenKernel;           // 93
BlendKernel OverlayKernel;          // 94
BlendKernel HardLightKernel;        // 95
BlendKernel SoftLightKernel;        // 96
BlendKernel DifferenceKernel;       // 97
BlendKernel DarkenKernel;           // 98
BlendKernel LightenKernel;          // 99
BlendKernel DissolveKernel;         // 100
BlendKernel DodgeHighlightsKernel;  // 101
BlendKernel DodgeMidtonesKernel;    // 102
BlendKernel DodgeShadowsKernel;     // 103
BlendKernel BurnHighlightsKernel;   // 104
BlendKernel BurnMidtonesKernel;     // 105
BlendKernel BurnShadowsKernel;      // 106
BlendKernel SaturateKernel;         // 107
BlendKernel DesaturateKernel;       // 108
BlendKernel TableBlendKernel;       // 115

// Mask routines. Slots 112-114 and 121-123 carry the table's generation
// stamp and its slot number for replacement routines; these do not read them.
void MaskZeroToFull(const uint8_t* src, uint8_t* dst, BlendCount rows, BlendCount cols,
                    BlendRowBytes srcRB, BlendRowBytes dstRB);  // 109
void MaskUnionShare(uint8_t* values, uint8_t* coverage, BlendCount rows, BlendCount cols,
                    BlendRowBytes valuesRB, BlendRowBytes coverageRB);  // 110
void MaskMultiply(const uint8_t* a, const uint8_t* b, uint8_t* out, BlendCount rows,
                  BlendCount cols, BlendRowBytes aRB, BlendRowBytes bRB, BlendRowBytes outRB,
                  uint8_t invertA, uint8_t invertB, uint8_t invertResult);  // 111
void MaskMultiplyByLut(const uint8_t* src, uint8_t* dst, BlendCount rows, BlendCount cols,
                       BlendRowBytes srcRB, BlendRowBytes dstRB, const uint8_t* table,
                       int32_t stamp, int32_t tableSlot);  // 112
void MaskMultiplyByLumLut3(const uint8_t* r, const uint8_t* g, const uint8_t* b, uint8_t* dst,
                           BlendCount rows, BlendCount cols, BlendRowBytes srcRB,
                           BlendRowBytes dstRB, const uint8_t* table, int32_t stamp,
                           int32_t tableSlot);  // 113
void MaskMultiplyByLumLut4(const uint8_t* first, const uint8_t* second, const uint8_t* third,
                           const uint8_t* fourth, uint8_t* dst, BlendCount rows, BlendCount cols,
                           BlendRowBytes srcRB, BlendRowBytes dstRB, const uint8_t* table,
                           int32_t stamp, int32_t tableSlot);  // 114
void MaskMultiplyStrided(const uint8_t* src, uint8_t* dst, BlendCount rows, BlendCount cols,
                         BlendRowBytes srcRB, BlendRowBytes dstRB, int16_t srcStep, int16_t dstStep,
                         uint8_t invert);  // 116
using MaskDivideRoutine = void(const uint8_t* src, uint8_t* dst, BlendCount rows, BlendCount cols,
                               BlendRowBytes srcRB, BlendRowBytes dstRB, int16_t srcStep,
                               int16_t dstStep);
MaskDivideRoutine MaskDivideStrided;         // 117
MaskDivideRoutine MaskDivideCentredStrided;  // 118
MaskDivideRoutine MaskDivideInverseStrided;  // 119
void MaskZeroToValue(const uint8_t* src, uint8_t* dst, BlendCount rows, BlendCount cols,
                     BlendRowBytes srcRB, BlendRowBytes dstRB, uint8_t value);  // 120
void MaskApplyBlendIf1(const uint8_t* src, uint8_t* dst, const uint8_t* mask, BlendCount rows,
                       BlendCount cols, BlendRowBytes srcRB, BlendRowBytes dstRB,
                       BlendRowBytes maskRB, const uint8_t* table, int32_t stamp,
                       int32_t tableSlot);  // 121
void MaskApplyBlendIf3(const uint8_t* r, const uint8_t* g, const uint8_t* b, uint8_t* dst,
                       const uint8_t* mask, BlendCount rows, BlendCount cols, BlendRowBytes srcRB,
                       BlendRowBytes dstRB, BlendRowBytes maskRB, const uint8_t* table,
                       int32_t stamp, int32_t tableSlot);  // 122
void MaskApplyBlendIf4(const uint8_t* first, const uint8_t* second, const uint8_t* third,
                       const uint8_t* fourth, uint8_t* dst, const uint8_t* mask, BlendCount rows,
                       BlendCount cols, BlendRowBytes srcRB, BlendRowBytes dstRB,
                       BlendRowBytes maskRB, const uint8_t* table, int32_t stamp,
                       int32_t tableSlot);  // 123
