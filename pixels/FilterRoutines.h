/*
 * Declares the functions that InstallFilterRoutines puts into the suite's cells, in slot order, so
 * each trailing number must agree with the Slot index in FilterSuite.h. The setters (0, 4 and 55)
 * fill the single state that Filter() returns, and kernels read it from there rather than through
 * arguments, so the setters have to run before the kernel that depends on them. Some kernels are
 * built from others: the diffuse slots call slot 45 and then slot 15, 46 or 47 through the cells,
 * so a change to one of those also reaches its composites.
 */
#pragma once
// The default routines of the filter suite, by slot. Engine code calls them
// through the suite's cells (FilterSuite.h), never by name.
#include "pixels/FilterSuite.h"

void SetFilterParams(int32_t kind, FilterParam p1, FilterParam p2, FilterParam p3);  // 0
void GetKindAttributes(uint8_t kind, uint8_t* flagA, uint8_t* flagB, uint8_t* flagC,
                       int16_t* contextRows);                                         // 1
void GetKindExtraSizes(int32_t kind, int32_t size, int32_t* first, int32_t* second);  // 2
void KindBandHook();                                                                  // 3
void SetScratchBuffer(int32_t kind, int16_t index, uint8_t* buffer);                  // 4
// FilterKernel names a function type, so this line and those like it declare functions, not
// variables. The definition still has to spell out its parameters, since C++ does not allow
// defining a function through an alias.
FilterKernel Blur3x3;               // 5
FilterKernel BlurMore3x3;           // 6
FilterKernel Sharpen3x3;            // 7
FilterKernel SharpenMore3x3;        // 8
FilterKernel SobelMagnitudeMapped;  // 9
FilterKernel TraceContour;          // 10
void ConvolveCustom(const uint8_t* src, uint8_t* dst, int16_t rows, int16_t cols,
                    int32_t srcStride, int16_t dstStride);  // 11
FilterKernel LocalDeviation3x3;    // 12
FilterKernel MinimumDirection3x3;  // 13
FilterKernel BoxMean3x3;           // 14
// The destination is also an input: it must already hold one direction per sample. In the
// numbering of InDirection, 5 means the sample to the right.
FilterKernel FetchByDirection;     // 15
FilterKernel SharpenEdgesOnly;     // 16
FilterKernel BlurMoreOffEdges;     // 17
FilterKernel FacetSmooth;          // 18
void MinOrMaxOfThree(const uint8_t* a, const uint8_t* b, const uint8_t* c, uint8_t* dst,
                     int16_t rows, int16_t cols, int16_t aStride, int16_t bStride,
                     int16_t cStride, int16_t dstStride);  // 19
void MinOrMax3x3(const uint8_t* src, uint8_t* dst, uint8_t* scratch, int16_t rows, int16_t cols,
                 int16_t srcStride, int16_t dstStride, uint8_t square);  // 20
FilterKernel MinOrMaxRadius;                                            // 21
FilterKernel MedianRadius;                                              // 22
FilterKernel Median3x3;                                                 // 23
void GetKernelLimits(int16_t* radius, int32_t* weight);                 // 24
void SetConvolutionKernel(const int32_t* weights, int16_t radius);      // 25
int32_t GetKernelBudget();                                              // 26
FilterKernel ConvolveRows;                                              // 27
FilterKernel ConvolveColumns;                                           // 28
FilterKernel ConvolveSeparable;                                         // 29
int16_t PlanBoxSequence(int32_t spread, uint8_t fewerBoxes);            // 30
void BoxMeanRadius(const uint8_t* src, uint8_t* dst, int16_t rows, int16_t cols,
                   int16_t srcStride, int16_t dstStride, int16_t radius);  // 31
FilterKernel BoxSequenceBlur;                                              // 32
void BoxMeanRows(const uint8_t* src, uint8_t* dst, int16_t rows, int16_t cols, int16_t srcStride,
                 int16_t dstStride, int16_t size);  // 33
void BoxMeanColumns(const uint8_t* src, uint8_t* dst, int16_t rows, int16_t cols,
                    int16_t srcStride, int16_t dstStride, int16_t size);  // 34
FilterKernelInPlace BoxSequenceRows;                                     // 35
FilterKernelInPlace BoxSequenceColumns;                                  // 36
FilterKernel HighPassDifference;                                         // 37
FilterKernel HighPassSmall;                                              // 38
FilterKernel HighPassLarge;                                              // 39
FilterKernel UnsharpCore;                                                // 40
FilterKernel UnsharpSmall;                                               // 41
FilterKernel UnsharpLarge;                                               // 42
// Draws 0 to 7 and turns 4 into 8, so the eight neighbours share the draws evenly.
void RandomDirections(uint8_t* buffer, int32_t count);                   // 43
// The comparison starts from 0, so the first entry is also kept away from 0 when it can be. With
// mask 255, distance 130 and previous value 128, neither 0 nor 255 is far enough, so one draw is
// accepted as it is.
void RandomSpacedValues(int16_t* buffer, int32_t count, uint16_t mask, int16_t distance);  // 44
// Row r starts at base + offsets[first + r] + extra. With first 10 and extra 5, the third row
// reads from base + offsets[12] + 5.
void CopyRowsFromOffsets(uint8_t* dst, int16_t rows, int16_t cols, int16_t dstStride,
                         const uint8_t* base, const int16_t* offsets, int32_t first,
                         int32_t extra);                                  // 45
FilterKernel MinWithDirection;                                           // 46
FilterKernel MaxWithDirection;                                           // 47
// Results run from -range to range: range 3 gives a remainder of 0 to 6, less 3. A negative range
// fills the buffer with zeros.
void RandomOffsets(int16_t* buffer, int32_t count, int16_t range);      // 48
// The scaling gives the sum of six uniform draws a standard deviation of about 4096, which the
// final shift by 12 turns into 1, so amount is the standard deviation in sample levels.
void GaussianNoise(int16_t* buffer, int32_t count, int16_t amount);     // 49
// Here extra counts 16-bit noise entries, not bytes. Sums are clamped, so 250 + 14 is stored as
// 255.
void AddNoiseRows(const uint8_t* src, uint8_t* dst, int16_t rows, int16_t cols, int16_t srcStride,
                  int16_t dstStride, const int16_t* noise, const int16_t* offsets, int32_t first,
                  int32_t extra);  // 50
void CellMeans(const uint8_t* src, uint8_t* dst, int16_t srcStride, int16_t dstStride,
               int16_t cellRows, int16_t cellCols, int16_t height, int16_t width,
               uint8_t* scratch);  // 51
void MosaicUnaligned(const uint8_t* src, uint8_t* dst, int16_t rows, int16_t cols,
                     int16_t srcStride, int16_t dstStride, int16_t size);  // 52
void WindowMinMaxCombine(const uint8_t* a, const uint8_t* b, uint8_t* dst, int16_t rows,
                         int16_t cols, int16_t srcStride, int16_t dstStride, int16_t window,
                         uint8_t* maxima, uint8_t* minima);  // 53
void DifferenceWithOffset(const uint8_t* src, uint8_t* dst, int16_t rows, int16_t cols,
                          int16_t srcStride, int16_t dstStride, int16_t offset);  // 54
// Noise and diffusion subtract the top and left bounds from this origin to find their place in the
// tables. Row 120 with top 100 starts at offset entry 20, so a row gets the same noise however the
// image is cut into bands.
void SetBandOrigin(int32_t row, int32_t column);                                // 55
FilterKernel MosaicAligned;                                                     // 56
FilterKernel AddNoiseBand;                                                      // 57
// Overwrites dst with directions first, then replaces them with samples, so src and dst must not
// overlap.
FilterKernel DiffuseNormal;                                                     // 58
FilterKernel DiffuseDarken;                                                     // 59
FilterKernel DiffuseLighten;                                                    // 60
FilterKernel MotionBlurRows;                                                    // 61
FilterKernel MotionBlurColumns;                                                 // 62
