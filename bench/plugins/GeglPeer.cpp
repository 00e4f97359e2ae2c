/*
 * Runs a single GEGL operation over RGB bytes in memory and times it. The instance starts GEGL
 * once, and each run builds a small graph, source to operation, and tears it down again.
 */
#include "bench/plugins/GeglPeer.h"

#include <gegl.h>

#include "bench/ThreadClock.h"

GeglPeer& GeglPeer::Instance() {
  static GeglPeer peer;
  return peer;
}

GeglPeer::GeglPeer() {
  // The settings must come before the operations load: afterwards they
  // load again.
  g_object_set(gegl_config(), "application-license", "GPL3", "threads", 1, nullptr);
  gegl_init(nullptr, nullptr);
  available_ = gegl_has_operation("gegl:whirl-pinch");
}

double GeglPeer::Run(const char* operation, std::initializer_list<Setting> settings, bool bilinear,
                     const uint8_t* rgb, int width, int height, uint8_t* out) {
  // The negative answer cannot be mistaken for a time; callers test for it.
  if (!available_ || !gegl_has_operation(operation)) return -1;
  const Babl* format = babl_format("R'G'B' u8");
  const GeglRectangle area{0, 0, width, height};
  const double start = ProcessSeconds();
  // Wraps the caller's pixels without copying them, so they must stay valid until the buffer is
  // released.
  GeglBuffer* buffer = gegl_buffer_linear_new_from_data(const_cast<uint8_t*>(rgb), format, &area, width * 3,
                                                        nullptr, nullptr);
  GeglNode* graph = gegl_node_new();
  GeglNode* source = gegl_node_new_child(graph, "operation", "gegl:buffer-source", "buffer", buffer, nullptr);
  GeglNode* node = gegl_node_new_child(graph, "operation", operation, nullptr);
  for (const Setting& s : settings) gegl_node_set(node, s.name, s.value, nullptr);
  if (bilinear) gegl_node_set(node, "sampler-type", GEGL_SAMPLER_LINEAR, nullptr);
  gegl_node_link(source, node);
  // GEGL computes on demand, so the operation's work happens here, not when the nodes are linked.
  gegl_node_blit(node, 1.0, &area, format, out, width * 3, GEGL_BLIT_DEFAULT);
  g_object_unref(graph);
  g_object_unref(buffer);
  return ProcessSeconds() - start;
}
