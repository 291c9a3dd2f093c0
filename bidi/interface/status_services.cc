// The status and identifier services: the enhanced status block read over the
// control channel or through the flat interface into the status CSV files,
// and the printer's identifiers into one file each.
#include "bidi/interface/status_services.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string>

#include "include/qvr7m_log.h"
#include "include/qvr7m_printers.h"
#include "platform/byte_order.h"
#include "platform/tcp_client.h"

namespace {

constexpr size_t kStatusBlockSize = 792;
constexpr size_t kInkVersionCount = 10;
constexpr uint16_t kStatusRequest = 0x0018;
constexpr uint16_t kInkVersionRequest = 0x0019;
constexpr uint32_t kInkVersionPayload = 20;
// The whole wait for a reply: six attempts of about 500 ms.
constexpr std::chrono::milliseconds kReplyBudget{3000};

bool named(const char* path) {
  return path && *path;
}

// One request on a fresh connection, its whole reply checked into reply.
// Returns 0, -1 (cannot open), -2 (cannot send) or -3 (no good reply).
int exchange(const char* address, uint16_t command, std::vector<uint8_t>& reply) {
  CNetworkPrinter printer;
  if (printer.Open(address, kControlPort) < 0) return -1;
  const std::vector<uint8_t> request = controlRequest(command);
  if (!printer.Send(request.data(), static_cast<uint32_t>(request.size()))) return -2;
  const std::vector<uint8_t> header = controlReplyHeader(command, static_cast<uint32_t>(reply.size() - 8));
  std::fill(reply.begin(), reply.end(), 0);
  if (printer.ReadVerify(header.data(), static_cast<uint32_t>(header.size()), reply.data(),
                         static_cast<uint32_t>(reply.size())) < 0) {
    return -3;
  }
  return 0;
}

// The identifiers text's value of key; null when it is missing or not a text.
const char* identifier(const nlohmann::json& ids, const char* key) {
  if (!ids.is_object()) return nullptr;
  const auto it = ids.find(key);
  return it != ids.end() && it->is_string() ? it->get_ref<const std::string&>().c_str() : nullptr;
}

}  // namespace

CQvbidiPrinter::~CQvbidiPrinter() {
  if (handle) qvbidi_close_printer(handle);
  handle = nullptr;
}

int CQvbidiPrinter::Open(const char* name) {
  error = {};
  handle =
      name && QVR_IsOnlineAddress(name) ? qvbidi_open_network_printer(name, &error) : qvbidi_open_printer(name, &error);
  return error.code;
}

int CNetworkPrinter::Open(const char* address, long port) {
  // A name that does not resolve fails here too, after its lookup alone.
  if (!address || !QVR_IsOnlineAddress(address)) return -3;
  if (port < 0 || port > 65535) return -5;
  // Every address of the name, resolved as the job channel resolves it.
  const auto peers = qvr::platform::resolveStreamAddresses(address, static_cast<uint16_t>(port));
  Close();
  // Every address of the name in the resolver's order, as the job channel
  // tries them; the socket of the last failed connect stays for the caller.
  bool madeSocket = false;
  for (const auto& peer : peers) {
    Close();
    socket = ::socket(peer.family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0) continue;
    madeSocket = true;
    int result;
    do {
      result = ::connect(socket, reinterpret_cast<const sockaddr*>(peer.sockaddr.data()),
                         static_cast<socklen_t>(peer.sockaddr.size()));
    } while (result != 0 && errno == EINTR);
    if (result == 0) return 0;
  }
  return madeSocket || peers.empty() ? -5 : -4;
}

bool CNetworkPrinter::Send(const uint8_t* data, uint32_t size) {
  uint32_t sent = 0;
  while (socket >= 0 && sent < size) {
    // MSG_NOSIGNAL: a printer that hung up must not end the host process.
    const ssize_t n = ::send(socket, data + sent, size - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    sent += static_cast<uint32_t>(n);
  }
  return socket >= 0;
}

int CNetworkPrinter::Read(uint8_t* buffer, uint32_t* length) {
  if (socket < 0 || !buffer || !length) return -1;
  const auto deadline = std::chrono::steady_clock::now() + kReplyBudget;
  uint32_t received = 0;
  // A reply may come in pieces: keep receiving until it is whole, the peer
  // closes, or the budget is spent.
  while (received < *length) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd watch{socket, POLLIN, 0};
    const int ready = ::poll(&watch, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return -1;
    if (ready == 0) break;
    const ssize_t n = ::recv(socket, buffer + received, *length - received, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    received += static_cast<uint32_t>(n);
  }
  if (received == 0) return -1;
  *length = received;
  return 0;
}

int CNetworkPrinter::ReadVerify(const uint8_t* header, uint32_t headerLength, uint8_t* buffer, uint32_t bufferLength) {
  uint32_t received = bufferLength;
  const int result = Read(buffer, &received);
  if (result < 0) return result;
  if (received >= headerLength && std::memcmp(buffer, header, headerLength) != 0) return -12;
  // A reply cut short would read as zero counters and dates: not a reply.
  if (received < bufferLength || received < headerLength + 4) return -1;
  if (buffer[headerLength + 3] != 0) return -13;
  return 0;
}

void CNetworkPrinter::Close() {
  if (socket >= 0) ::close(socket);
  socket = -1;
}

std::vector<uint8_t> controlRequest(uint16_t command) {
  std::vector<uint8_t> request{'@', '@', 0, 0, 0, 0, 0, 4, 0, 0, 0, 0};
  qvr::store_be16(request.data() + 2, command);
  return request;
}

std::vector<uint8_t> controlReplyHeader(uint16_t command, uint32_t payloadLength) {
  std::vector<uint8_t> header{'@', '@', 0, 0, 0, 0, 0, 0};
  qvr::store_be16(header.data() + 2, static_cast<uint16_t>(command + 0x100));
  qvr::store_be32(header.data() + 4, payloadLength);
  return header;
}

void AnalyzeInkVersion(std::vector<uint8_t>& versions, const uint8_t* pairs, size_t size) {
  versions.assign(kInkVersionCount, 0);
  for (size_t i = 0; pairs && i + 1 < size; i += 2) {
    if (pairs[i] < kInkVersionCount) versions[pairs[i]] = pairs[i + 1];
  }
}

int QVGetStatusUSB(const char* printer, std::vector<uint8_t>& status, std::vector<uint8_t>& inkVersions) {
  CQvbidiPrinter holder;
  if (holder.Open(printer) != 0) return -1;
  qvbidi_bytes_tag block = qvbidi_fetch_realtime_status_qvr7sp_enhance_raw(holder.handle, &holder.error);
  if (holder.error.code != 0) {
    qvbidi_free_bytes(block.data);
    return -2;
  }
  status.assign(block.data, block.data + block.size);
  qvbidi_free_bytes(block.data);
  qvbidi_bytes_tag pairs = qvbidi_fetch_ink_versions_raw(holder.handle, &holder.error);
  if (holder.error.code != 0) {
    qvbidi_free_bytes(pairs.data);
    return -3;
  }
  AnalyzeInkVersion(inkVersions, pairs.data, pairs.size);
  qvbidi_free_bytes(pairs.data);
  return 0;
}

int QVGetStatusLAN(const char* address, std::vector<uint8_t>& status, std::vector<uint8_t>& inkVersions) {
  std::vector<uint8_t> reply(8 + kStatusBlockSize);
  if (const int r = exchange(address, kStatusRequest, reply); r < 0) return r;
  std::vector<uint8_t> versions(8 + kInkVersionPayload);
  if (const int r = exchange(address, kInkVersionRequest, versions); r < 0) return r;
  // Both replies whole: only now does the caller's block change.
  status.assign(reply.begin() + 8, reply.end());
  AnalyzeInkVersion(inkVersions, versions.data() + 12, versions.size() - 12);
  return 0;
}

extern "C" int QVGetStatus(const char* printerName, const char* statusPath, const char* optionPath,
                           const char* maintPath) {
  try {
    std::vector<uint8_t> status(kStatusBlockSize), inkVersions(kInkVersionCount);
    char address[260] = {};
    const int read = printerName && QVR_GetPrinterAddress(address, printerName)
                         ? QVGetStatusLAN(address, status, inkVersions)
                         : QVGetStatusUSB(printerName, status, inkVersions);
    if (read < 0) return read - 2700;
    const int32_t length = static_cast<int32_t>(status.size());
    if (named(statusPath) && WriteCsvFile(statusPath, 0, status.data(), length, itemStatus) < 0) {
      return QVSTAT_ERR_STATUS_FILE;
    }
    if (named(optionPath) && WriteCsvFile(optionPath, 0, status.data(), length, itemOption) < 0) {
      return QVSTAT_ERR_OPTION_FILE;
    }
    if (named(maintPath)) {
      if (WriteCsvFile(maintPath, 0, status.data(), length, itemMaint) < 0) return QVSTAT_ERR_MAINT_FILE;
      if (WriteCsvFile(maintPath, 1, inkVersions.data(), static_cast<int32_t>(inkVersions.size()), itemMainteInkVer) <
          0) {
        return QVSTAT_ERR_INK_VERSIONS;
      }
    }
    return 0;
  } catch (...) {
    // Out of memory before anything was read.
    return QVSTAT_ERR_OPEN;
  }
}

extern "C" int QVGetNumber(const char* printerName, const char* codePath, const char* serialPath, const char* macPath) {
  if (!printerName) return QVNUM_ERR_OPEN;
  try {
    CQvbidiPrinter holder;
    holder.handle = qvbidi_open_printer(printerName, &holder.error);
    if (!holder.handle || holder.error.code != 0) return QVNUM_ERR_OPEN;
    char* text = qvbidi_fetch_identifiers(holder.handle, &holder.error);
    qvbidi_close_printer(holder.handle);
    holder.handle = nullptr;
    if (holder.error.code != 0 || !text) {
      qvbidi_free_string(text);
      return QVNUM_ERR_FETCH;
    }
    // A text that does not parse gives empty files, never an exception.
    const nlohmann::json ids = nlohmann::json::parse(text, nullptr, false);
    qvbidi_free_string(text);
    const struct {
      const char* path;
      const char* key;
      int code;
    } files[] = {{codePath, "digits_18_code", QVNUM_ERR_CODE_FILE},
                 {serialPath, "serial_number", QVNUM_ERR_SERIAL_FILE},
                 {macPath, "mac_address", QVNUM_ERR_MAC_FILE}};
    for (const auto& file : files) {
      if (named(file.path) && WriteNumberFile(file.path, identifier(ids, file.key)) < 0) return file.code;
    }
    return 0;
  } catch (...) {
    return QVNUM_ERR_FETCH;
  }
}
