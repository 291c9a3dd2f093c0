// The control services: printer operations through the flat interface,
// numbered requests on the control channel, and the model's names of the
// library's status, control and log services.
#include <cstdio>
#include <vector>

#include "bidi/interface/status_services.h"
#include "include/qvr7m_log.h"
#include "include/qvr7m_printers.h"

namespace {

// Reply lengths of the control requests 0x0001 to 0x0008, by index: each
// answers a result word, except the realtime status request 0x0007.
constexpr uint32_t kReplyLength[8] = {12, 12, 12, 12, 12, 12, 436, 12};

}  // namespace

int QVOperatePrinter(const char* printer, int operation, int argument) {
  if (operation != 10 && operation != 101 && operation != 102 && operation != 103) return QVOPER_ERR_OPERATION;
  CQvbidiPrinter holder;
  if (holder.Open(printer) != 0) return QVOPER_ERR_OPEN;
  uint32_t started = 0;
  switch (operation) {
    case 10: {
      static constexpr uint8_t kStartData[4] = {'Q', 'V', 'R', 'L'};
      started = qvbidi_start_print(holder.handle, kStartData, sizeof kStartData, &holder.error);
      break;
    }
    case 101:
      // The platen moves at once, whatever timing a caller might want.
      qvbidi_adjust_platen_height(holder.handle, static_cast<qvbidi_platen_height_t>(argument), 1, &holder.error);
      break;
    case 102:
      qvbidi_drive_platen_unit(holder.handle, static_cast<qvbidi_platen_unit_operation_t>(argument), &holder.error);
      break;
    default:
      qvbidi_emulate_pressing_push_button(holder.handle, static_cast<qvbidi_push_button_t>(argument), &holder.error);
      break;
  }
  qvbidi_close_printer(holder.handle);
  holder.handle = nullptr;
  if (holder.error.code == 0) {
    if (operation == 10) {
      std::printf("%08X", started);
      // The host sees the value when the call returns.
      std::fflush(stdout);
    }
    return 0;
  }
  return holder.error.code == 1 ? QVOPER_ERR_REFUSED : QVOPER_ERR_FAILED;
}

int QVConfigurePrinter(const char* printer, int index) {
  if (static_cast<unsigned>(index) > 7) return QVCTRL_ERR_INDEX;
  char address[260] = {};
  if (!printer || !QVR_GetPrinterAddress(address, printer)) return QVCTRL_ERR_CONNECT;
  CNetworkPrinter channel;
  if (channel.Open(address, kControlPort) < 0) return QVCTRL_ERR_CONNECT;
  const uint16_t command = static_cast<uint16_t>(index + 1);
  const std::vector<uint8_t> request = controlRequest(command);
  if (!channel.Send(request.data(), static_cast<uint32_t>(request.size()))) return QVCTRL_ERR_SEND;
  const uint32_t length = kReplyLength[index];
  const std::vector<uint8_t> header = controlReplyHeader(command, length - 8);
  std::vector<uint8_t> reply(length);
  if (channel.ReadVerify(header.data(), static_cast<uint32_t>(header.size()), reply.data(), length) < 0) {
    return QVCTRL_ERR_REPLY;
  }
  return 0;
}

extern "C" {

int QVControlPrinter(const char* printerName, int first, int second, uint32_t selector) {
  try {
    return selector == QVCTRL_OPERATE_SELECTOR ? QVOperatePrinter(printerName, first, second)
                                               : QVConfigurePrinter(printerName, first);
  } catch (...) {
    // Out of memory: the step that could not be made.
    return selector == QVCTRL_OPERATE_SELECTOR ? QVOPER_ERR_OPEN : QVCTRL_ERR_CONNECT;
  }
}

int QVR7mControlPrinter(const char* printerName, int first, int second, uint32_t selector) {
  return QVControlPrinter(printerName, first, second, selector);
}

int QVR7mGetStatus(const char* printerName, const char* statusPath, const char* optionPath, const char* maintPath) {
  return QVGetStatus(printerName, statusPath, optionPath, maintPath);
}

int QVR7mGetNumber(const char* printerName, const char* codePath, const char* serialPath, const char* macPath) {
  return QVGetNumber(printerName, codePath, serialPath, macPath);
}

int QVR7mGetLog(const char* queueName, const char* logPath) {
  return QVGetLog(queueName, logPath);
}

int QVR7mPickLog(const char* logPath, const char* printPath, const char* operPath, const char* maintPath, int64_t from,
                 int64_t to) {
  return QVPickLog(logPath, printPath, operPath, maintPath, from, to);
}

}  // extern "C"
