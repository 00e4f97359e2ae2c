/*
 * Lumicrafter module kit: the settings dialog the host shows for a filter
 * module during its parameters call. The module describes its settings
 * (numbers with sliders, numbers alone, choices) and calls
 * HostSettingsDialog, which the program exports to the modules it loads.
 * The host builds the dialog, checks what the person types, shows a live
 * preview that the module renders (when it gives a preview procedure), and
 * writes the chosen values back into the fields after OK.
 */
#ifndef LUMICRAFTER_LUMISETTINGSDIALOG_H
#define LUMICRAFTER_LUMISETTINGSDIALOG_H

#include "lumicrafter/LumiModule.h"

#ifdef __cplusplus
extern "C" {
#endif

#define LUMI_SETTINGS_DIALOG_VERSION 1
#define LUMI_MOST_SETTINGS_FIELDS 8

enum { LUMI_SETTING_SLIDER = 0, LUMI_SETTING_NUMBER = 1, LUMI_SETTING_CHOICE = 2 };

/* One setting. Texts are UTF-8, zero-terminated; "&" marks the label's
 * mnemonic. */
typedef struct LumiSettingsField {
  int16_t kind;                           /* 0: LUMI_SETTING_... */
  uint8_t pad2[2];                        /* 2 */
  const char *label;                      /* 8 */
  const char *unit;                       /* 16: after the number; may be NULL */
  int32_t minimum;                        /* 24 */
  int32_t maximum;                        /* 28: a choice: its last index */
  int32_t value;                          /* 32: in: shown first; out: chosen */
  const char *choices;                    /* 40: a choice's names, each ended by '\n' */
} LumiSettingsField;

struct LumiSettingsPreview;

/* Reads the picture's samples over a rectangle (top, left, bottom, right in
 * the filter record's coordinates), every plane, interleaved; outside the
 * picture, the nearest edge pixels. 0 when read. */
typedef int16_t (*LumiSettingsReadProc)(struct LumiSettingsPreview *preview, const int32_t *rect, uint8_t *data,
                                        int32_t rowBytes);

/* What the host asks the preview procedure to render. */
typedef struct LumiSettingsPreview {
  const int32_t *values;                  /* 0: one a field, as the dialog shows them */
  int32_t top;                            /* 8: the area to render */
  int32_t left;                           /* 12 */
  int32_t bottom;                         /* 16 */
  int32_t right;                          /* 20 */
  int16_t planes;                         /* 24 */
  uint8_t pad26[2];                       /* 26 */
  uint8_t *data;                          /* 32: where the samples go, interleaved */
  int32_t rowBytes;                       /* 40 */
  LumiSettingsReadProc read;              /* 48 */
  void *hostWord;                         /* 56: the host's own */
} LumiSettingsPreview;

/* (the module's context, the preview) -> 0 when the area was rendered. */
typedef int16_t (*LumiSettingsPreviewProc)(void *context, LumiSettingsPreview *preview);

typedef struct LumiSettingsDialog {
  int32_t version;                        /* 0: LUMI_SETTINGS_DIALOG_VERSION */
  const char *title;                      /* 8 */
  int16_t fieldCount;                     /* 16: 1 to LUMI_MOST_SETTINGS_FIELDS */
  uint8_t pad18[2];                       /* 18 */
  LumiSettingsField *fields;              /* 24 */
  LumiSettingsPreviewProc preview;        /* 32: NULL: no preview */
  void *context;                          /* 40: handed to the preview procedure */
} LumiSettingsDialog;

/* 0 after OK (the values written back), LUMI_USER_CANCELLED after Cancel,
 * LUMI_FILTER_HOST_ERROR for a record it cannot show or outside a filter's
 * parameters call. */
int16_t HostSettingsDialog(LumiSettingsDialog *dialog);

#ifdef __cplusplus
}
#endif

#endif /* LUMICRAFTER_LUMISETTINGSDIALOG_H */
