// Finding the family's print queues: printer types from make-and-model names
// and device URIs, the online tests and the exported lookup functions.
#include "library/printing/printer_lookup.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <deque>
#include <mutex>

#include "platform/device_uri.h"
#include "platform/icmp_echo.h"
#include "platform/queue_lookup.h"

// Record behind the pointers PrinterGetPMPrinter hands out; the address is worked out once, when
// the record is interned, so PrinterGetAddress can return a pointer into it.
struct QVR_PM_PRINTER {
  qvr::platform::PrintQueue queue;
  std::string address;
};

namespace qvr {
namespace {

struct ModelName {
  const char* makeAndModel;
  uint32_t bit;
};

// Tried in this order; the first equal name wins.
constexpr std::array<ModelName, 11> kModels{{
    {"Vantor QV-8", QVR_PRINTER_TYPE_QV8},
    {"Vantor QVR-2", QVR_PRINTER_TYPE_QVR2},
    {"Vantor QVR max", QVR_PRINTER_TYPE_QVRMAX},
    {"Vantor QVR-7", QVR_PRINTER_TYPE_QVR7},
    {"Vantor QVR-7 Extra Colors ORGR", QVR_PRINTER_TYPE_QVR7SP},
    {"Vantor QVR-7 Ink Server", QVR_PRINTER_TYPE_QVR7IS},
    {"Vantor QVR900TR", QVR_PRINTER_TYPE_QVR900TR},
    {"Vantor QVR210", QVR_PRINTER_TYPE_QVR210},
    {"Vantor QVR-7m", QVR_PRINTER_TYPE_QVR7M},
    {"Vantor QVR-7m Extra Colors ORGR", QVR_PRINTER_TYPE_QVR7MSP},
    {"Vantor QVR150", QVR_PRINTER_TYPE_QVR150},
}};

// A queue whose identifier ends in this suffix is typed as file output, whatever its device URI
// says.
constexpr std::string_view kFileOutputSuffix = "_FileOutput";
// Mask QVEnumPrinters passes to QVR_EnumPrinter; only the bits it shares with a queue's type count
// in the model and connection tests there.
constexpr uint32_t kQvEnumMask = 0xE0000100u;

bool endsWith(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// Copies text with its NUL into a caller buffer of QVR_PRINTER_TEXT_MAX
// bytes; false (nothing written) when it does not fit.
bool copyCapped(char* out, const std::string& text) {
  if (text.size() + 1 > QVR_PRINTER_TEXT_MAX) return false;
  // A null out writes nothing but still reports whether the text would fit, so callers can probe
  // the size.
  if (out) std::memcpy(out, text.c_str(), text.size() + 1);
  return true;
}

bool stateReasonsOnline(const std::optional<std::vector<std::string>>& reasons) {
  // A failed state query (no list) counts as offline, while an empty list counts as online.
  if (!reasons) return false;
  return std::none_of(reasons->begin(), reasons->end(),
                      [](const std::string& r) { return r == "paused" || r == "offline-report"; });
}

// Queue records handed out through the C interface stay valid for the
// process: each distinct record is kept once (a handful of queues, a few
// states each), so callers need no release function.
const QVR_PM_PRINTER* internRecord(platform::PrintQueue queue) {
  static std::mutex mutex;
  static std::deque<QVR_PM_PRINTER> records;
  std::lock_guard lock(mutex);
  // Records are matched on the whole queue value, so a queue whose state has changed gets a
  // further record; the deque never shrinks and push_back keeps earlier records where they are,
  // which is what keeps older pointers valid.
  for (const auto& record : records) {
    if (record.queue == queue) return &record;
  }
  std::string address = queueAddress(queue);
  records.push_back(QVR_PM_PRINTER{std::move(queue), std::move(address)});
  return &records.back();
}

struct QvEnumAdaptor {
  QV_ENUM_PRINTERS_CALLBACK callback;
};

// Fits the one-argument QV callback to the ENUM_PRINTER_CALLBACK signature: the type is dropped
// and context carries the adaptor.
bool printerProc(QVR_PRINTER_TYPE, const char* name, void* context) {
  return static_cast<QvEnumAdaptor*>(context)->callback(name);
}

}  // namespace

uint32_t modelBitOf(std::string_view makeAndModel) {
  for (const auto& model : kModels) {
    if (makeAndModel == model.makeAndModel) return model.bit;
  }
  return 0;
}

std::string queueAddress(const platform::PrintQueue& queue) {
  const auto uri = platform::splitDeviceUri(queue.deviceUri);
  // An unparsable URI and a usb: URI both give "", which printerTypeOf then reads as a USB
  // connection.
  if (!uri || equalsIgnoringCase(uri->scheme, "usb")) return {};
  return uri->host;
}

QVR_PRINTER_TYPE printerTypeOf(const platform::PrintQueue& queue) {
  QVR_PRINTER_TYPE type = modelBitOf(queue.makeAndModel);
  // The connection bits are tested in order: the file-output suffix wins first, then any queue
  // without an address counts as USB, and the rest count as network.
  if (endsWith(queue.identifier, kFileOutputSuffix)) {
    type |= QVR_PRINTER_TYPE_FILEOUTPUT;
  } else if (queueAddress(queue).empty()) {
    type |= QVR_PRINTER_TYPE_USB;
  } else {
    type |= QVR_PRINTER_TYPE_NETWORK;
  }
  return type;
}

bool queueOnline(const platform::PrintQueue& queue) {
  const std::string address = queueAddress(queue);
  // Network queues must answer an echo; queues without an address are judged by their state
  // reasons instead.
  if (!address.empty()) return platform::echoAnswers(address);
  return stateReasonsOnline(platform::printSystem().stateReasons(queue.identifier));
}

std::optional<platform::PrintQueue> findQueue(const char* name) {
  if (!name) return std::nullopt;
  return platform::findQueue(name);
}

}  // namespace qvr

extern "C" {

int QVR_EnumPrinter(uint32_t mask, ENUM_PRINTER_CALLBACK callback, void* context) {
  // Without a callback there is nobody to tell; skip the online tests.
  if (!callback) return 0;
  try {
    for (const auto& queue : qvr::platform::printSystem().queues()) {
      const QVR_PRINTER_TYPE type = qvr::printerTypeOf(queue);
      const uint32_t masked = type & mask;
      // After masking, the type must keep both a model bit and a connection bit; a queue with an
      // unknown make-and-model has no model bit and is skipped under any mask.
      if (!(masked & QVR_PRINTER_TYPE_MODELS) || !(masked & QVR_PRINTER_TYPE_CONNECTIONS)) continue;
      if (queue.remote) continue;
      // File-output queues skip the online test; every other queue must be online to be reported.
      if (!(masked & QVR_PRINTER_TYPE_FILEOUTPUT) && !qvr::queueOnline(queue)) continue;
      // A callback returning false stops the walk at once with -4; an exception anywhere gives -3.
      if (!callback(type, queue.name.c_str(), context)) return -4;
    }
    return 0;
  } catch (...) {
    return -3;
  }
}

QVR_PRINTER_TYPE QVR_GetPrinterType(const char* name) {
  try {
    const auto queue = qvr::findQueue(name);
    return queue ? qvr::printerTypeOf(*queue) : 0;
  } catch (...) {
    return 0;
  }
}

bool QVR_GetPrinterAddress(char* address, const char* name) {
  try {
    const auto queue = qvr::findQueue(name);
    if (!queue) return false;
    const std::string text = qvr::queueAddress(*queue);
    // A queue without an address (USB) or a text that does not fit gives false; with a null buffer
    // the result only says whether the address would fit.
    return !text.empty() && qvr::copyCapped(address, text);
  } catch (...) {
    return false;
  }
}

bool QVR_IsOnlineAddress(const char* address) {
  return PrinterIsOnlineLAN(address);
}

void QVR_SUB_GetPID(char* identifier, const char* name) {
  try {
    if (!identifier) return;
    // With no such queue or an identifier that does not fit, the buffer is left as it was.
    if (const auto queue = qvr::findQueue(name)) qvr::copyCapped(identifier, queue->identifier);
  } catch (...) {
  }
}

int QVEnumPrinters(QV_ENUM_PRINTERS_CALLBACK callback) {
  if (!callback) return 0;
  qvr::QvEnumAdaptor adaptor{callback};
  return QVR_EnumPrinter(qvr::kQvEnumMask, qvr::printerProc, &adaptor);
}

const QVR_PM_PRINTER* PrinterGetPMPrinter(const char* name) {
  try {
    auto queue = qvr::findQueue(name);
    // The same unchanged queue found again yields the same pointer, because internRecord returns
    // the stored record.
    return queue ? qvr::internRecord(std::move(*queue)) : nullptr;
  } catch (...) {
    return nullptr;
  }
}

QVR_PRINTER_TYPE GetPrinterType(const QVR_PM_PRINTER* printer) {
  try {
    return printer ? qvr::printerTypeOf(printer->queue) : 0;
  } catch (...) {
    return 0;
  }
}

const char* PrinterGetAddress(const QVR_PM_PRINTER* printer) {
  // The pointer stays valid for the process, since interned records are never removed.
  return printer ? printer->address.c_str() : "";
}

bool PrinterIsOnline(const QVR_PM_PRINTER* printer) {
  try {
    return printer && qvr::queueOnline(printer->queue);
  } catch (...) {
    return false;
  }
}

bool PrinterIsOnlineLAN(const char* address) {
  try {
    return address && qvr::platform::echoAnswers(address);
  } catch (...) {
    return false;
  }
}

bool PrinterIsOnlineUSB(const char* identifier) {
  try {
    // Uses the same state-reason test as queueOnline applies to queues without an address.
    return identifier && qvr::stateReasonsOnline(qvr::platform::printSystem().stateReasons(identifier));
  } catch (...) {
    return false;
  }
}

}  // extern "C"
