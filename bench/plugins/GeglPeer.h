#pragma once
// GEGL (libgegl, one thread) as the peer of the effect benchmarks, kept in a
// file of its own: its headers bring GLib's names.
#include <cstdint>
#include <initializer_list>

class GeglPeer {
 public:
  struct Setting {
    const char* name;
    double value;
  };

  // GEGL started once for the process, on one thread, with its GPL-3
  // operations (whirl-pinch, ripple, wind ...) offered.
  static GeglPeer& Instance();
  bool available() const { return available_; }

  // The operation over interleaved RGB bytes into `out` (the same size),
  // its double settings given and, where it has one, its sampler bilinear;
  // answers the processor time of the whole process it took, or -1 when
  // GEGL has no such operation.
  double Run(const char* operation, std::initializer_list<Setting> settings, bool bilinear, const uint8_t* rgb,
             int width, int height, uint8_t* out);

 private:
  GeglPeer();
  bool available_ = false;
};
