/*
 * Scans the print system's queue list in order and returns the first exact name match.
 */
#include "platform/queue_lookup.h"

#include <utility>

namespace qvr::platform {

std::optional<PrintQueue> findQueue(std::string_view name) {
  for (auto& queue : printSystem().queues()) {
    if (queue.name == name) return std::move(queue);
  }
  return std::nullopt;
}

}  // namespace qvr::platform
