#pragma once
// The flat routines of the blend suite ('blnd' slots 0-90): masked composites
// of one rectangle of 8-bit samples into another, in a handful of arithmetic
// forms. Rows and columns are 16-bit counts (0 or less does nothing); every
// buffer has its own 16-bit signed row bytes. A mask is an 8-bit coverage:
// 0 leaves the destination, 255 gives the full effect. Engine code calls these
// through the cells of the blend suite, never by name.
#include <cstdint>

using BlendCount = int16_t;
using BlendRowBytes = int16_t;

// Single-channel composites.
int32_t BlendSuiteLimit();  // 0
void ScaleByConstant(uint8_t* dst, BlendCount rows, BlendCount cols, BlendRowBytes dstRB,
                     uint8_t value);  // 1
void MaskedNormal(const uint8_t* src, uint8_t* dst, const uint8_t* mask, BlendCount rows,
                  BlendCount cols, BlendRowBytes srcRB, BlendRowBytes dstRB,
                  BlendRowBytes maskRB);  // 2
void MaskedNormalConstant(uint8_t colour, uint8_t* dst, const uint8_t* mask, BlendCount rows,
                          BlendCount cols, BlendRowBytes dstRB, BlendRowBytes maskRB);  // 3
void MaskedNormalConstant3(uint8_t c1, uint8_t c2, uint8_t c3, uint8_t* d1, uint8_t* d2,
                           uint8_t* d3, const uint8_t* mask, BlendCount rows, BlendCount cols,
                           BlendRowBytes dstRB, BlendRowBytes maskRB);  // 4
void MaskedNormalConstant4(uint8_t c1, uint8_t c2, uint8_t c3, uint8_t c4, uint8_t* d1, uint8_t* d2,
                           uint8_t* d3, uint8_t* d4, const uint8_t* mask, BlendCount rows,
                           BlendCount cols, BlendRowBytes dstRB,
                           BlendRowBytes maskRB);  // 5

// One-bit destinations (most significant bit first; the mask is set at 128).
using BitMaskedRoutine = void(const uint8_t* srcBits, uint8_t* dstBits, const uint8_t* mask,
                              BlendCount rows, BlendCount cols, int16_t srcBitOffset,
                              int16_t dstBitOffset, BlendRowBytes srcRB, BlendRowBytes dstRB,
                              BlendRowBytes maskRB);
BitMaskedRoutine BitMaskedCopy;   // 6
BitMaskedRoutine BitMaskedSet;    // 9
BitMaskedRoutine BitMaskedClear;  // 12

// Routines of the form (src, dst, mask, rows, cols, three row bytes).
using MaskedRoutine = void(const uint8_t* src, uint8_t* dst, const uint8_t* mask, BlendCount rows,
                           BlendCount cols, BlendRowBytes srcRB, BlendRowBytes dstRB,
                           BlendRowBytes maskRB);
// Routines of the form (colour, dst, mask, rows, cols, two row bytes).
using MaskedConstantRoutine = void(uint8_t colour, uint8_t* dst, const uint8_t* mask,
                                   BlendCount rows, BlendCount cols, BlendRowBytes dstRB,
                                   BlendRowBytes maskRB);
// Routines of the form (src, dst, rows, cols, two row bytes).
using PairRoutine = void(const uint8_t* src, uint8_t* dst, BlendCount rows, BlendCount cols,
                         BlendRowBytes srcRB, BlendRowBytes dstRB);
// Routines of the form (src, dst, rows, cols, two row bytes, opacity).
using PairOpacityRoutine = void(const uint8_t* src, uint8_t* dst, BlendCount rows, BlendCount cols,
                                BlendRowBytes srcRB, BlendRowBytes dstRB, uint8_t opacity);
// (a, out, b, rows, cols, a row bytes, out row bytes, b row bytes).
using CoverageRoutine = void(const uint8_t* a, uint8_t* out, const uint8_t* b, BlendCount rows,
                             BlendCount cols, BlendRowBytes aRB, BlendRowBytes outRB,
                             BlendRowBytes bRB);
// (src, dst, alpha, mask, rows, cols, src rb, dst rb, alpha-and-mask rb).
using MatteRoutine = void(const uint8_t* src, uint8_t* dst, const uint8_t* alpha,
                          const uint8_t* mask, BlendCount rows, BlendCount cols,
                          BlendRowBytes srcRB, BlendRowBytes dstRB, BlendRowBytes alphaMaskRB);
// (dst, mask, rows, cols, dst rb, mask rb).
using ToneRoutine = void(uint8_t* dst, const uint8_t* mask, BlendCount rows, BlendCount cols,
                         BlendRowBytes dstRB, BlendRowBytes maskRB);

MaskedRoutine MaskedDarken;                    // 7
MaskedConstantRoutine MaskedDarkenConstant;    // 8
MaskedRoutine MaskedLighten;                   // 10
MaskedConstantRoutine MaskedLightenConstant;   // 11
MaskedRoutine MaskedMultiply;                  // 22
MaskedConstantRoutine MaskedMultiplyConstant;  // 23
PairRoutine Multiply;                          // 24
MaskedRoutine MaskedScreen;                    // 25
MaskedConstantRoutine MaskedScreenConstant;    // 26
PairRoutine Screen;                            // 27
PairRoutine Maximum;                           // 34
PairRoutine Minimum;                           // 35
MaskedRoutine MaskedThresholdCopy;             // 40
MaskedConstantRoutine MaskedThresholdFill;     // 41
void WeightedMix(const uint8_t* src, uint8_t* dst, BlendCount rows, BlendCount cols,
                 BlendRowBytes srcRB, BlendRowBytes dstRB, uint8_t weight);  // 51
PairRoutine Difference;                                                      // 52
MaskedRoutine MaskedOverlay;                                                 // 58
MaskedConstantRoutine MaskedOverlayConstant;                                 // 59
PairRoutine Overlay;                                                         // 60
MaskedRoutine MaskedHardLight;                                               // 61
MaskedConstantRoutine MaskedHardLightConstant;                               // 62
PairRoutine HardLight;                                                       // 63
MaskedRoutine MaskedSoftLight;                                               // 82
MaskedConstantRoutine MaskedSoftLightConstant;                               // 83
PairRoutine SoftLight;                                                       // 84
PairOpacityRoutine SoftLightOpacity;                                         // 85

// Exact-rounding variants.
void MaskedNormalOpacity(const uint8_t* src, uint8_t* dst, const uint8_t* mask, BlendCount rows,
                         BlendCount cols, BlendRowBytes srcRB, BlendRowBytes dstRB,
                         BlendRowBytes maskRB, uint8_t opacity);  // 66
PairOpacityRoutine MultiplyOpacity;                               // 67
PairOpacityRoutine ScreenOpacity;                                 // 68
PairOpacityRoutine OverlayOpacity;                                // 72
PairOpacityRoutine HardLightOpacity;                              // 73

// RGB colour modes on three planes.
using RGBMaskedRoutine = void(const uint8_t* sR, const uint8_t* sG, const uint8_t* sB, uint8_t* dR,
                              uint8_t* dG, uint8_t* dB, const uint8_t* mask, BlendCount rows,
                              BlendCount cols, BlendRowBytes srcRB, BlendRowBytes dstRB,
                              BlendRowBytes maskRB);
using RGBConstantRoutine = void(uint8_t cR, uint8_t cG, uint8_t cB, uint8_t* dR, uint8_t* dG,
                                uint8_t* dB, const uint8_t* mask, BlendCount rows, BlendCount cols,
                                BlendRowBytes dstRB, BlendRowBytes maskRB);
using RGBOpaqueRoutine = void(const uint8_t* sR, const uint8_t* sG, const uint8_t* sB, uint8_t* dR,
                              uint8_t* dG, uint8_t* dB, BlendCount rows, BlendCount cols,
                              BlendRowBytes srcRB, BlendRowBytes dstRB);
RGBMaskedRoutine RGBMaskedColor;           // 13
RGBConstantRoutine RGBColorConstant;       // 14
RGBOpaqueRoutine RGBColor;                 // 15
RGBMaskedRoutine RGBMaskedHue;             // 16
RGBConstantRoutine RGBHueConstant;         // 17
RGBOpaqueRoutine RGBHue;                   // 18
RGBMaskedRoutine RGBMaskedLuminosity;      // 19
RGBConstantRoutine RGBLuminosityConstant;  // 20
RGBOpaqueRoutine RGBLuminosity;            // 21
RGBMaskedRoutine RGBMaskedSaturation;      // 56

// Sponge.
using RGBSpongeRoutine = void(uint8_t* r, uint8_t* g, uint8_t* b, const uint8_t* mask,
                              BlendCount rows, BlendCount cols, BlendRowBytes rgbRB,
                              BlendRowBytes maskRB);
RGBSpongeRoutine RGBDesaturate;  // 74
RGBSpongeRoutine RGBSaturate;    // 75
ToneRoutine MaskedDesaturate;    // 76
void LabSaturate(uint8_t* a, uint8_t* b, const uint8_t* mask, BlendCount rows, BlendCount cols,
                 BlendRowBytes abRB, BlendRowBytes maskRB);  // 77

// Lab colour modes on the a and b planes.
using LabMaskedRoutine = void(const uint8_t* sA, const uint8_t* sB, uint8_t* dA, uint8_t* dB,
                              const uint8_t* mask, BlendCount rows, BlendCount cols,
                              BlendRowBytes srcRB, BlendRowBytes dstRB, BlendRowBytes maskRB);
LabMaskedRoutine LabMaskedHue;  // 47
void LabMaskedHueConstant(uint8_t cA, uint8_t cB, uint8_t* dA, uint8_t* dB, const uint8_t* mask,
                          BlendCount rows, BlendCount cols, BlendRowBytes dstRB,
                          BlendRowBytes maskRB);  // 48
void LabHue(const uint8_t* sA, const uint8_t* sB, uint8_t* dA, uint8_t* dB, BlendCount rows,
            BlendCount cols, BlendRowBytes srcRB, BlendRowBytes dstRB);  // 49
LabMaskedRoutine LabMaskedSaturation;                                    // 57

// Blends in a linearised space.
MaskedRoutine LinearMaskedNormal;                  // 30
MaskedConstantRoutine LinearMaskedNormalConstant;  // 31
MatteRoutine LinearUnmatteBlack;                   // 32
MatteRoutine LinearUnmatteWhite;                   // 33
// The linearising table (256 signed values) and its inverse, indexed by the
// linear value taken as unsigned 16-bit; the conversion suite installs them.
void SetBlendLinearTables(const int16_t* linear, const uint8_t* inverse);

// Premultiplied sources over a matte.
MatteRoutine MatteBlackOver;  // 28
MatteRoutine MatteWhiteOver;  // 29
MatteRoutine MatteGreyOver;   // 50
MatteRoutine UnmatteBlack;    // 69
MatteRoutine UnmatteWhite;    // 70
MatteRoutine UnmatteGrey;     // 71

// Coverage and alpha arithmetic.
void CoverageUnion(uint8_t* p, uint8_t* q, BlendCount rows, BlendCount cols, BlendRowBytes pRB,
                   BlendRowBytes qRB);  // 64
void CoverageRemove(uint8_t* p, uint8_t* q, BlendCount rows, BlendCount cols, BlendRowBytes pRB,
                    BlendRowBytes qRB);  // 65
PairRoutine DivideInPlace;               // 78
CoverageRoutine DivideBlack;             // 79
CoverageRoutine DivideWhite;             // 80
CoverageRoutine DivideGrey;              // 81
void BlendAndShare(const uint8_t* src, uint8_t* dst, uint8_t* weight, BlendCount rows,
                   BlendCount cols, BlendRowBytes srcRB, BlendRowBytes dstRB,
                   BlendRowBytes weightRB);  // 86
MaskedRoutine InterpolateByDestWeight;       // 87
CoverageRoutine MultiplyBlack;               // 88
CoverageRoutine MultiplyWhite;               // 89
CoverageRoutine MultiplyGrey;                // 90

// Arithmetic and lookup routines.
void SetBlendLut(int16_t index, const uint8_t* table);  // 36
void MultiplyByLut(const uint8_t* src, uint8_t* dst, BlendCount rows, BlendCount cols,
                   BlendRowBytes srcRB, BlendRowBytes dstRB, int16_t index);  // 37
void MultiplyByLumLut3(const uint8_t* r, const uint8_t* g, const uint8_t* b, uint8_t* dst,
                       BlendCount rows, BlendCount cols, BlendRowBytes rgbRB, BlendRowBytes dstRB,
                       int16_t index);  // 38
void MultiplyByLumLut4(const uint8_t* first, const uint8_t* second, const uint8_t* third,
                       const uint8_t* fourth, uint8_t* dst, BlendCount rows, BlendCount cols,
                       BlendRowBytes srcRB, BlendRowBytes dstRB, int16_t index);  // 39
void DitherThresholdMask(uint8_t* mask, int16_t vOrigin, int16_t hOrigin, BlendCount rows,
                         BlendCount cols, BlendRowBytes rowBytes);  // 42
ToneRoutine DodgeHighlights;                                        // 43
ToneRoutine BurnShadows;                                            // 44
ToneRoutine DodgeMidtones;                                          // 45
ToneRoutine BurnMidtones;                                           // 46
void AddScaled(const uint8_t* src, uint8_t* dst, BlendCount rows, BlendCount cols,
               BlendRowBytes srcRB, BlendRowBytes dstRB, int16_t scale, int16_t offset);  // 53
void SubtractScaled(const uint8_t* src, uint8_t* dst, BlendCount rows, BlendCount cols,
                    BlendRowBytes srcRB, BlendRowBytes dstRB, int16_t scale,
                    int16_t offset);  // 54
PairRoutine ExclusiveOr;              // 55
