// Printer lookup inside the library: queue records, printer types and
// addresses, shared by the exported lookup functions and the job sender.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/print_system.h"
#include "qvr7m_printers.h"

namespace qvr {

// Returns the model bit of a make-and-model name (exact, case-sensitive),
// 0 for any other name.
uint32_t modelBitOf(std::string_view makeAndModel);

// Returns the network address of a queue: the host of its device URI without
// user info, port or IPv6 brackets; "" for usb: URIs and URIs without host.
std::string queueAddress(const platform::PrintQueue& queue);

// Returns the queue's printer type: model bit plus exactly one connection bit.
QVR_PRINTER_TYPE printerTypeOf(const platform::PrintQueue& queue);

// Returns whether the queue is online: network queues answer an echo, USB
// queues are asked through IPP.
bool queueOnline(const platform::PrintQueue& queue);

// Returns the first local queue whose display name equals name byte for
// byte, nullopt for none (or a null name).
std::optional<platform::PrintQueue> findQueue(const char* name);

}  // namespace qvr
