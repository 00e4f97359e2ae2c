/*
 * Lumicrafter module kit: file-format modules (kind '8BIF', files ".8BI").
 *
 * Each of the four sequences (read, options, estimate, write) runs prepare,
 * start, continue (as long as the module hands or asks for a rectangle in
 * `data`; a null `data` ends it) and finish. On read the module describes
 * the image at start; on options, estimate and write the host describes the
 * document. The content test answers 0 when the file at `dataFile` is one
 * of the module's. The module reads and writes the file through `dataFile`
 * with the file calls below, which the program exports to the modules it
 * loads.
 */
#ifndef LUMICRAFTER_LUMIFORMAT_H
#define LUMICRAFTER_LUMIFORMAT_H

#include "lumicrafter/LumiModule.h"

#ifdef __cplusplus
extern "C" {
#endif

enum {
  LUMI_FORMAT_READ_PREPARE = 1,
  LUMI_FORMAT_READ_START = 2,
  LUMI_FORMAT_READ_CONTINUE = 3,
  LUMI_FORMAT_READ_FINISH = 4,
  LUMI_FORMAT_OPTIONS_PREPARE = 5,
  LUMI_FORMAT_OPTIONS_START = 6,
  LUMI_FORMAT_OPTIONS_CONTINUE = 7,
  LUMI_FORMAT_OPTIONS_FINISH = 8,
  LUMI_FORMAT_ESTIMATE_PREPARE = 9,
  LUMI_FORMAT_ESTIMATE_START = 10,
  LUMI_FORMAT_ESTIMATE_CONTINUE = 11,
  LUMI_FORMAT_ESTIMATE_FINISH = 12,
  LUMI_FORMAT_WRITE_PREPARE = 13,
  LUMI_FORMAT_WRITE_START = 14,
  LUMI_FORMAT_WRITE_CONTINUE = 15,
  LUMI_FORMAT_WRITE_FINISH = 16,
  LUMI_FORMAT_CONTENT_TEST = 17
};

/* The data file as the host hands it. */
typedef void *LumiFile;

/* The file calls: non-zero on success, the bytes done in *read or
 * *written. KernelSetFilePointer moves from the start (0), the current
 * position (1) or the end (2) and answers the new position, 0xFFFFFFFF on
 * failure; KernelGetFileSize answers 0xFFFFFFFF on failure. */
int32_t KernelReadFile(LumiFile file, void *buffer, uint32_t count, uint32_t *read);
int32_t KernelWriteFile(LumiFile file, const void *buffer, uint32_t count, uint32_t *written);
uint32_t KernelSetFilePointer(LumiFile file, int32_t distance, uint32_t method);
uint32_t KernelGetFileSize(LumiFile file);
enum { LUMI_FILE_BEGIN = 0, LUMI_FILE_CURRENT = 1, LUMI_FILE_END = 2 };

typedef struct LumiFormatRecord {
  int32_t reserved0;                                      /* 0 */
  LumiAbortProc abortProcedure;                           /* 8 */
  LumiProgressProc progressProcedure;                     /* 16 */
  int32_t maximumData;                                    /* 24 */
  int32_t minimumDataBytes;                               /* 28 */
  int32_t maximumDataBytes;                               /* 32 */
  int32_t minimumResourceBytes;                           /* 36 */
  int32_t maximumResourceBytes;                           /* 40 */
  LumiFile dataFile;                                      /* 48 */
  int32_t resourceModule;                                 /* 56 */
  const void *fileSpecification;                          /* 64 */
  int16_t imageMode;                                      /* 72 */
  int16_t height;                                         /* 74 */
  int16_t width;                                          /* 76 */
  int16_t depth;                                          /* 78 */
  int16_t planes;                                         /* 80 */
  int16_t pad82;                                          /* 82 */
  int32_t horizontalResolution;                           /* 84 */
  int32_t verticalResolution;                             /* 88 */
  uint8_t redTable[256];                                  /* 92 */
  uint8_t greenTable[256];                                /* 348 */
  uint8_t blueTable[256];                                 /* 604 */
  void *data;                                             /* 864 */
  int16_t top;                                            /* 872 */
  int16_t left;                                           /* 874 */
  int16_t bottom;                                         /* 876 */
  int16_t right;                                          /* 878 */
  int16_t firstPlane;                                     /* 880 */
  int16_t lastPlane;                                      /* 882 */
  int16_t columnBytes;                                    /* 884 */
  int16_t pad886;                                         /* 886 */
  int32_t rowBytes;                                       /* 888 */
  int32_t planeBytes;                                     /* 892 */
  uint8_t planeMap[32];                                   /* 896 */
  uint8_t canTranspose;                                   /* 928 */
  uint8_t transpose;                                      /* 929 */
  int16_t pad930;                                         /* 930 */
  int32_t hostSignature;                                  /* 932 */
  LumiHostProc hostProcedure;                             /* 936 */
  int16_t hostModes;                                      /* 944 */
  int16_t pad946;                                         /* 946 */
  LumiHandle revertHandle;                                /* 952 */
  LumiNewHandleProc newHandle;                            /* 960 */
  LumiDisposeHandleProc disposeHandle;                    /* 968 */
  LumiHandle imageResources;                              /* 976 */
  int32_t imageResourceSize;                              /* 984 */
  uint8_t reserved988[40];                                /* 988 */
  void *platformData;                                     /* 1032 */
  const LumiBufferSuite *bufferSuite;                     /* 1040 */
  const LumiPseudoResourceSuite *pseudoResourceSuite;     /* 1048 */
  LumiProcessEventProc processEvent;                      /* 1056 */
  LumiDisplayPixelsProc displayPixels;                    /* 1064 */
  const LumiHandleSuite *handleSuite;                     /* 1072 */
  int32_t fileType;                                       /* 1080 */
  LumiColourServicesProc colourServices;                  /* 1088 */
  LumiAdvanceStateProc advanceState;                      /* 1096 */
  const LumiPropertySuite *propertySuite;                 /* 1104 */
  const LumiImageServicesSuite *imageServices;            /* 1112 */
  int16_t tileHeight;                                     /* 1120 */
  int16_t tileWidth;                                      /* 1122 */
  int16_t tileTop;                                        /* 1124 */
  int16_t tileLeft;                                       /* 1126 */
  uint8_t reserved1128[220];                              /* 1128 */
} LumiFormatRecord;

#ifdef __cplusplus
}
#endif

#endif /* LUMICRAFTER_LUMIFORMAT_H */
