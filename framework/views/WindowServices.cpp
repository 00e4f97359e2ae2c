#include "framework/views/WindowServices.h"

WindowServices& GetWindowServices() {
  static WindowServices services;
  return services;
}
