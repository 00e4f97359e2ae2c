/*
 * Lumicrafter module kit: filter modules (kind '8BFM', files ".8BF").
 *
 * The host calls the entry with the selectors in this order:
 *   LUMI_FILTER_PARAMETERS  only when the person chose the command with "..."
 *                           (not for Last Filter): ask for the settings and
 *                           keep them in a handle in `parameters`;
 *   LUMI_FILTER_PREPARE     say how much memory the run needs (bufferSpace,
 *                           maximumSpace);
 *   LUMI_FILTER_START       ask for the first piece: the input and output
 *                           rectangles and planes (an empty rectangle asks
 *                           for nothing);
 *   LUMI_FILTER_CONTINUE    while a rectangle is asked for: render the piece
 *                           from inputData into outputData and ask for the
 *                           next one (or set the rectangles empty);
 *   LUMI_FILTER_FINISH      always, after the last continue or a failure.
 * Instead of returning to be called with continue, a module may call
 * advanceStateProcedure from start onwards to get the piece it asks for at
 * once. The host blends the output by the selection.
 */
#ifndef LUMICRAFTER_LUMIFILTER_H
#define LUMICRAFTER_LUMIFILTER_H

#include "lumicrafter/LumiModule.h"

#ifdef __cplusplus
extern "C" {
#endif

enum {
  LUMI_FILTER_ABOUT = 0,
  LUMI_FILTER_PARAMETERS = 1,
  LUMI_FILTER_PREPARE = 2,
  LUMI_FILTER_START = 3,
  LUMI_FILTER_CONTINUE = 4,
  LUMI_FILTER_FINISH = 5
};

/* The filter record. Rectangles are top, left, bottom, right (the bottom
 * row and right column outside); planes are numbered from 0. Samples are
 * 8 bits; sample (v, h) of plane p of the input lies at
 *   inputData + (v - inputTop) * inputRowBytes + (h - inputLeft) * inputColumnBytes
 *             + (p - firstInputPlane) * inputPlaneBytes
 * and likewise for the output. */
typedef struct LumiFilterRecord {
  int32_t reserved0;                                      /* 0 */
  LumiAbortProc abortProcedure;                           /* 8 */
  LumiProgressProc progressProcedure;                     /* 16 */
  LumiHandle parameters;                                  /* 24 */
  int16_t imageHeight;                                    /* 32 */
  int16_t imageWidth;                                     /* 34 */
  int16_t planes;                                         /* 36 */
  int16_t filterTop;                                      /* 38 */
  int16_t filterLeft;                                     /* 40 */
  int16_t filterBottom;                                   /* 42 */
  int16_t filterRight;                                    /* 44 */
  uint8_t backgroundColour[6];                            /* 46 */
  uint8_t foregroundColour[6];                            /* 52 */
  uint8_t pad58[2];                                       /* 58 */
  int32_t maximumSpace;                                   /* 60 */
  int32_t bufferSpace;                                    /* 64 */
  int16_t inputTop;                                       /* 68 */
  int16_t inputLeft;                                      /* 70 */
  int16_t inputBottom;                                    /* 72 */
  int16_t inputRight;                                     /* 74 */
  int16_t firstInputPlane;                                /* 76 */
  int16_t lastInputPlane;                                 /* 78 */
  int16_t outputTop;                                      /* 80 */
  int16_t outputLeft;                                     /* 82 */
  int16_t outputBottom;                                   /* 84 */
  int16_t outputRight;                                    /* 86 */
  int16_t firstOutputPlane;                               /* 88 */
  int16_t lastOutputPlane;                                /* 90 */
  void *inputData;                                        /* 96 */
  int32_t inputRowBytes;                                  /* 104 */
  void *outputData;                                       /* 112 */
  int32_t outputRowBytes;                                 /* 120 */
  uint8_t floating;                                       /* 124 */
  uint8_t hasMask;                                        /* 125 */
  uint8_t automaticMask;                                  /* 126 */
  uint8_t pad127[1];                                      /* 127 */
  int16_t maskTop;                                        /* 128 */
  int16_t maskLeft;                                       /* 130 */
  int16_t maskBottom;                                     /* 132 */
  int16_t maskRight;                                      /* 134 */
  void *maskData;                                         /* 136 */
  int32_t maskRowBytes;                                   /* 144 */
  uint8_t backgroundFill[4];                              /* 148 */
  uint8_t foregroundFill[4];                              /* 152 */
  int32_t hostSignature;                                  /* 156 */
  LumiHostProc hostProcedure;                             /* 160 */
  int16_t imageMode;                                      /* 168 */
  uint8_t pad170[2];                                      /* 170 */
  int32_t horizontalResolution;                           /* 172 */
  int32_t verticalResolution;                             /* 176 */
  int16_t floatVertical;                                  /* 180 */
  int16_t floatHorizontal;                                /* 182 */
  int16_t wholeHeight;                                    /* 184 */
  int16_t wholeWidth;                                     /* 186 */
  uint8_t monitor[40];                                    /* 188 */
  void *platformData;                                     /* 232 */
  const LumiBufferSuite *bufferSuite;                     /* 240 */
  const LumiPseudoResourceSuite *pseudoResourceSuite;     /* 248 */
  LumiProcessEventProc processEventProcedure;             /* 256 */
  LumiDisplayPixelsProc displayPixelsProcedure;           /* 264 */
  const LumiHandleSuite *handleSuite;                     /* 272 */
  uint8_t supportsDummyPlanes;                            /* 280 */
  uint8_t supportsAlternateLayouts;                       /* 281 */
  int16_t wantedLayout;                                   /* 282 */
  int16_t filterCase;                                     /* 284 */
  int16_t dummyPlaneValue;                                /* 286 */
  int32_t reserved288;                                    /* 288 */
  LumiAdvanceStateProc advanceStateProcedure;             /* 296 */
  uint8_t supportsAbsolutePlanes;                         /* 304 */
  uint8_t wantsAbsolutePlanes;                            /* 305 */
  uint8_t pad306[2];                                      /* 306 */
  LumiGetPropertyProc getPropertyProcedure;               /* 312 */
  uint8_t cannotUndo;                                     /* 320 */
  uint8_t supportsPadding;                                /* 321 */
  int16_t inputPadding;                                   /* 322 */
  int16_t outputPadding;                                  /* 324 */
  int16_t maskPadding;                                    /* 326 */
  uint8_t samplingSupport;                                /* 328 */
  uint8_t pad329[3];                                      /* 329 */
  int32_t inputRate;                                      /* 332 */
  int32_t maskRate;                                       /* 336 */
  LumiColourServicesProc colourServicesProcedure;         /* 344 */
  uint8_t inputPlaneCounts[10];                           /* 352 */
  uint8_t outputPlaneCounts[10];                          /* 362 */
  uint8_t absolutePlaneCounts[10];                        /* 372 */
  int16_t inputDummiesBefore;                             /* 382 */
  int16_t inputDummiesAfter;                              /* 384 */
  int16_t outputDummiesBefore;                            /* 386 */
  int16_t outputDummiesAfter;                             /* 388 */
  uint8_t pad390[2];                                      /* 390 */
  int32_t inputColumnBytes;                               /* 392 */
  int32_t inputPlaneBytes;                                /* 396 */
  int32_t outputColumnBytes;                              /* 400 */
  int32_t outputPlaneBytes;                               /* 404 */
  const LumiImageServicesSuite *imageServicesSuite;       /* 408 */
  const LumiPropertySuite *propertySuite;                 /* 416 */
  uint8_t inputTiles[8];                                  /* 424 */
  uint8_t absoluteTiles[8];                               /* 432 */
  uint8_t outputTiles[8];                                 /* 440 */
  uint8_t maskTiles[8];                                   /* 448 */
  uint8_t reserved456[96];                                /* 456 */
} LumiFilterRecord;

#ifdef __cplusplus
}
#endif

#endif /* LUMICRAFTER_LUMIFILTER_H */
