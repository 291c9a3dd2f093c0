// The holders and the two read paths of the status and control services.
// Exported under their C++ names for the library's own callers; outside
// hosts use the C services of include/qvr7m_log.h.
#pragma once

#include <cstdint>
#include <vector>

#include "include/qvbidi.h"

// One flat-interface printer handle with the error record its users fill.
// Closed by the destructor.
class CQvbidiPrinter {
 public:
  CQvbidiPrinter() = default;
  ~CQvbidiPrinter();
  CQvbidiPrinter(const CQvbidiPrinter&) = delete;
  CQvbidiPrinter& operator=(const CQvbidiPrinter&) = delete;

  // Opens name as a network printer when it is an address that answers an
  // echo, else as a print queue. Returns the error record's code (0: open).
  int Open(const char* name);

  qvbidi_printer_tag* handle = nullptr;
  qvbidi_error_tag error{};
};

// A client of the control channel: one connection, one request, one reply.
// The descriptor is -1 until Open makes a socket; the destructor closes only
// a socket that was made.
class CNetworkPrinter {
 public:
  CNetworkPrinter() = default;
  ~CNetworkPrinter() { Close(); }
  CNetworkPrinter(const CNetworkPrinter&) = delete;
  CNetworkPrinter& operator=(const CNetworkPrinter&) = delete;

  // Connects to a host (a name, or an IPv4 or IPv6 address) that answers an
  // echo, trying each of its addresses. Returns 0, -3 (no answer, or a name
  // that does not resolve; no socket made), -4 (no socket) or -5 (no
  // connection; the last socket tried stays open until Close).
  int Open(const char* address, long port);
  // Sends the whole request; false when it cannot.
  bool Send(const uint8_t* data, uint32_t size);
  // Receives into buffer until *length bytes came, the peer closed, or about
  // 3 s passed. Returns 0 with *length set to the bytes received, or -1 when
  // nothing came or a receive failed.
  int Read(uint8_t* buffer, uint32_t* length);
  // Reads a whole reply of bufferLength bytes and checks its header and
  // result byte. Returns 0, -1 (no whole reply), -12 (another header) or
  // -13 (a non-zero result byte).
  int ReadVerify(const uint8_t* header, uint32_t headerLength, uint8_t* buffer, uint32_t bufferLength);
  // Closes the socket if one was made.
  void Close();

  int32_t socket = -1;
};

// The 12-byte control request of a command: "@@", the command, payload
// length 4, four zero bytes.
std::vector<uint8_t> controlRequest(uint16_t command);
// The 8-byte reply header expected for a command: "@@", command + 0x100, the
// payload length.
std::vector<uint8_t> controlReplyHeader(uint16_t command, uint32_t payloadLength);

// Turns (index, version) byte pairs into the 10 versions of indexes 0..9.
void AnalyzeInkVersion(std::vector<uint8_t>& versions, const uint8_t* pairs, size_t size);
// The enhanced status block and the ink versions through the flat interface
// (status takes the block's length) or over the control channel. Return 0,
// -1 (cannot open), -2 (status request failed), -3 (ink versions or reply
// failed).
int QVGetStatusUSB(const char* printer, std::vector<uint8_t>& status, std::vector<uint8_t>& inkVersions);
int QVGetStatusLAN(const char* address, std::vector<uint8_t>& status, std::vector<uint8_t>& inkVersions);

// The flat-interface printer operations and the control-channel requests of
// QVControlPrinter.
int QVOperatePrinter(const char* printer, int operation, int argument);
int QVConfigurePrinter(const char* printer, int index);

// The control channel's port.
constexpr long kControlPort = 48001;
