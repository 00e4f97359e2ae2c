/*
 * An example filter module written against the Lumicrafter module kit:
 * "Lift..." makes every sample lighter or darker by an amount the person
 * chooses in the host's settings dialog, with a live preview. The settings
 * are kept in the parameters handle, so that Last Filter runs the module
 * again with them and no dialog.
 *
 * Build (see the kit's README):
 *   cc -std=c99 -Wall -Wextra -O2 -fPIC -shared -fvisibility=hidden \
 *      -I PREFIX/include -o Lift.8BF LiftFilter.c
 *   kqrc -o Lift.res LiftFilter.kqr
 *   objcopy --add-section .kqres=Lift.res --set-section-flags .kqres=noload,readonly Lift.8BF
 */
#include <string.h>

#include "lumicrafter/Lumicrafter.h"

/* The settings as the parameters handle keeps them. */
typedef struct LiftSettings {
  uint32_t tag; /* 'Lift' */
  int32_t amount;
  int32_t darker; /* 0 lighter, 1 darker */
} LiftSettings;

#define LIFT_TAG LUMI_FOURCC('L', 'i', 'f', 't')
#define BAND_ROWS 64

static uint8_t Lifted(uint8_t sample, const LiftSettings *settings) {
  int32_t value = settings->darker ? sample - settings->amount : sample + settings->amount;
  if (value < 0) value = 0;
  if (value > 255) value = 255;
  return (uint8_t)value;
}

/* The settings in the handle, made with the defaults when there is none. */
static LiftSettings *Settings(LumiFilterRecord *record) {
  const LumiHandleSuite *handles = record->handleSuite;
  LiftSettings *settings;
  if (record->parameters == NULL) {
    record->parameters = handles->newHandle((int32_t)sizeof(LiftSettings));
    if (record->parameters == NULL) return NULL;
    settings = (LiftSettings *)handles->lock(record->parameters, 0);
    settings->tag = LIFT_TAG;
    settings->amount = 40;
    settings->darker = 0;
    return settings;
  }
  settings = (LiftSettings *)handles->lock(record->parameters, 0);
  if (settings == NULL || handles->getSize(record->parameters) < (int32_t)sizeof(LiftSettings) ||
      settings->tag != LIFT_TAG)
    return NULL;
  return settings;
}

/* The preview: the host hands the area and the values the dialog shows. */
static int16_t Preview(void *context, LumiSettingsPreview *preview) {
  const int32_t rect[4] = {preview->top, preview->left, preview->bottom, preview->right};
  const int32_t columns = (preview->right - preview->left) * preview->planes;
  LiftSettings shown;
  int32_t v, h;
  int16_t error = preview->read(preview, rect, preview->data, preview->rowBytes);
  (void)context;
  if (error != 0) return error;
  shown.tag = LIFT_TAG;
  shown.amount = preview->values[0];
  shown.darker = preview->values[1];
  for (v = 0; v < preview->bottom - preview->top; ++v) {
    uint8_t *row = preview->data + (size_t)v * (size_t)preview->rowBytes;
    for (h = 0; h < columns; ++h) row[h] = Lifted(row[h], &shown);
  }
  return 0;
}

static int16_t AskForSettings(LumiFilterRecord *record) {
  LiftSettings *settings = Settings(record);
  LumiSettingsField fields[2];
  LumiSettingsDialog dialog;
  int16_t result;
  if (settings == NULL) return LUMI_OUT_OF_MEMORY;
  memset(fields, 0, sizeof fields);
  fields[0].kind = LUMI_SETTING_SLIDER;
  fields[0].label = "&Amount:";
  fields[0].unit = "levels";
  fields[0].minimum = 0;
  fields[0].maximum = 255;
  fields[0].value = settings->amount;
  fields[1].kind = LUMI_SETTING_CHOICE;
  fields[1].label = "Direction";
  fields[1].maximum = 1;
  fields[1].value = settings->darker;
  fields[1].choices = "&Lighter\n&Darker\n";
  memset(&dialog, 0, sizeof dialog);
  dialog.version = LUMI_SETTINGS_DIALOG_VERSION;
  dialog.title = "Lift";
  dialog.fieldCount = 2;
  dialog.fields = fields;
  dialog.preview = Preview;
  result = HostSettingsDialog(&dialog);
  if (result == 0) {
    settings->amount = fields[0].value;
    settings->darker = fields[1].value;
  }
  record->handleSuite->unlock(record->parameters);
  return result;
}

/* Asks for the band of rows from `top` (all planes, input and output), or
 * for nothing after the last. */
static void AskForBand(LumiFilterRecord *record, int32_t top) {
  int32_t bottom = top + BAND_ROWS;
  if (top >= record->filterBottom) {
    record->inputTop = record->inputBottom = record->outputTop = record->outputBottom = 0;
    record->inputLeft = record->inputRight = record->outputLeft = record->outputRight = 0;
    return;
  }
  if (bottom > record->filterBottom) bottom = record->filterBottom;
  record->inputTop = record->outputTop = (int16_t)top;
  record->inputBottom = record->outputBottom = (int16_t)bottom;
  record->inputLeft = record->outputLeft = record->filterLeft;
  record->inputRight = record->outputRight = record->filterRight;
  record->firstInputPlane = record->firstOutputPlane = 0;
  record->lastInputPlane = record->lastOutputPlane = (int16_t)(record->planes - 1);
}

static int16_t LiftBand(LumiFilterRecord *record) {
  LiftSettings *settings = Settings(record);
  const int32_t rows = record->inputBottom - record->inputTop;
  const int32_t columns = record->inputRight - record->inputLeft;
  const int32_t planes = record->lastInputPlane - record->firstInputPlane + 1;
  const uint8_t *in = (const uint8_t *)record->inputData;
  uint8_t *out = (uint8_t *)record->outputData;
  int32_t v, h, p;
  if (settings == NULL) return LUMI_FILTER_HOST_ERROR;
  for (v = 0; v < rows; ++v)
    for (h = 0; h < columns; ++h)
      for (p = 0; p < planes; ++p)
        out[v * record->outputRowBytes + h * record->outputColumnBytes + p * record->outputPlaneBytes] =
            Lifted(in[v * record->inputRowBytes + h * record->inputColumnBytes + p * record->inputPlaneBytes],
                   settings);
  record->handleSuite->unlock(record->parameters);
  if (record->abortProcedure()) return LUMI_USER_CANCELLED;
  record->progressProcedure(record->inputBottom - record->filterTop, record->filterBottom - record->filterTop);
  AskForBand(record, record->inputBottom);
  return 0;
}

LUMI_ENTRY(LiftFilterEntry) {
  LumiFilterRecord *record = (LumiFilterRecord *)parameters;
  (void)data;
  *result = 0;
  switch (selector) {
    case LUMI_FILTER_PARAMETERS:
      *result = AskForSettings(record);
      break;
    case LUMI_FILTER_PREPARE:
      record->bufferSpace = 0;
      break;
    case LUMI_FILTER_START:
      if (Settings(record) == NULL) {
        *result = LUMI_OUT_OF_MEMORY;
        break;
      }
      record->handleSuite->unlock(record->parameters);
      AskForBand(record, record->filterTop);
      break;
    case LUMI_FILTER_CONTINUE:
      *result = LiftBand(record);
      break;
    default:
      break;
  }
}
