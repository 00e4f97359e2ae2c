/*
 * Holds the one shared service table, created empty on first use.
 */
#include "formats/postscript/OutputPictureServices.h"

OutputPictureServices& GetOutputPictureServices() {
  static OutputPictureServices services;
  return services;
}
