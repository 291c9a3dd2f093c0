// The wizard applications' object layer over the printer communication
// interface: one wrapper holds one opened printer handle, each method makes
// one request and turns its JSON text or EEPROM block into plain values.
// Shared by the maintenance utility and the firmware updater.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

struct qvbidi_printer_tag;

namespace qvr::wizard {

// Codes of the flat interface that the wrapper itself can give.
inline constexpr int kCodeInvalidArgument = 1000;
inline constexpr int kCodePrinterNotFound = 1001;
inline constexpr int kCodeIncorrectResponse = 1006;
inline constexpr int kCodeOsError = 1008;

// Head groups of the head-type methods: any value other than colour and white
// addresses the special heads.
inline constexpr int kHeadColor = 0;
inline constexpr int kHeadWhite = 1;
inline constexpr int kHeadSpecial = 2;

// Number of component versions getVersion reports.
inline constexpr std::size_t kVersionCount = 13;
using Versions = std::array<uint32_t, kVersionCount>;

// Capacities of the printer's schedules.
inline constexpr std::size_t kCirculationEntries = 8;
inline constexpr std::size_t kHumidifyDays = 7;
// A schedule time of the printer form (hour * 256 + minute) that means none.
inline constexpr uint32_t kNoTime = 0xFFFF;

// One chunk of a log download; answers true to go on, false to stop.
using LogChunkHandler = std::function<bool(const uint8_t* data, std::size_t size)>;

// Every method except close returns the request's code: 0, a printer's own
// result code, or a code of the flat interface (1000 to 1011, -1). Outputs are
// written only on success. A wrapper serves one operation: open, one call,
// close.
class QvBidiWrap {
 public:
  QvBidiWrap();
  ~QvBidiWrap();
  QvBidiWrap(const QvBidiWrap&) = delete;
  QvBidiWrap& operator=(const QvBidiWrap&) = delete;

  // Opens the print queue of that name (null: fails with 1000). No
  // connection is made; an unknown queue is reported by the first request.
  int open(const char* name);
  // Closes the handle when one is held.
  void close();

  // Asks whether the printer accepts maintenance mode; only the code counts.
  int maintenance();
  // The 18-digit identification code, serial number and MAC address (empty
  // when the reply lacks them).
  int getIdentifiers(std::string& code, std::string& serial, std::string& mac);
  // The number of versions in the reply and the 13 component versions, 0 for
  // a missing one.
  int getVersion(uint32_t& count, Versions& version);
  // Sends count firmware parts in one update job, each with version ver.
  int setFirmware(uint32_t count, const uint8_t* type, const uint32_t* size, uint32_t ver, const uint8_t* const* bytes);

  // Head serial number and V-rating of one head (head group, index 0 or 1).
  int setHeadNo(const std::string& serial, int head, int index);
  int getVRate(uint8_t& color1, uint8_t& color2, uint8_t& white1, uint8_t& white2, uint8_t& special1,
               uint8_t& special2);
  int setVRate(uint32_t value, int head, int index);

  // V-rating adjustment of a head group.
  int resetColor(int head);
  int adujstColor(int head, int headA, int headB);

  // Firing adjustment of one head; at resolution 1 the values are doubled.
  int resetFire(int resolution, int head, int index);
  int adjustFire(int resolution, int head, int index, int c, int m, int y, int k);

  // Alignment of the two heads of a group.
  int resetSameHead(int resolution, int head);
  int adjustSameHead(int resolution, int head, int x);

  // Carriage round-trip correction: reset, or set to the two values.
  int adjustImpact(bool reset, int fwd, int rvs);
  // Belt pitch and head length correction.
  int setBeltAndHead2(int param1, int param2, int param3, int param4);

  // White-to-colour (head 0) or white-to-special (else) alignment; at
  // resolution 1 the values are doubled.
  int resetPosition(int resolution, int head);
  int adjustPosition(int resolution, int head, int x, int y);
  // The stored white-to-colour or white-to-special position value.
  int getPositionX(int resolution, int head, uint8_t& x);

  // IP address configuration: 0 manual, 1 automatic.
  int getIpAssign(uint8_t& assign);
  int setIpAssign(uint8_t assign);
  // The host name, none on failure; code receives the request's code.
  std::optional<std::string> getHostName(int& code);
  int setHostName(const std::string& name);
  // IPv4 address, subnet mask and gateway in host order.
  int getIpAddress(uint32_t& address, uint32_t& mask, uint32_t& gateway);
  int setIpAddress(uint32_t address, uint32_t mask, uint32_t gateway);

  // Streams the printer log chunk by chunk to the handler.
  int getLog(const LogChunkHandler& block);
  // Sets the printer clock to seconds since 1970.
  int setLocalTime(uint32_t seconds);

  // Circulation schedule in printer form (hour * 256 + minute); type is true
  // for a long run. The setter copies at most 8 entries and passes count on,
  // so a larger count is refused by the interface.
  int getCirculationSchedule(uint32_t& count, std::span<uint32_t, kCirculationEntries> time,
                             std::span<bool, kCirculationEntries> type);
  int setCirculationSchedule(uint32_t count, std::span<const uint32_t, kCirculationEntries> time,
                             std::span<const bool, kCirculationEntries> type);
  // Weekly humidify schedule, index = weekday 0 to 6, printer form, 0xFFFF
  // none; the setter copies at most 7 entries and passes count on.
  int getHumidifySchedule(uint32_t& count, std::span<uint32_t, kHumidifyDays> start,
                          std::span<uint32_t, kHumidifyDays> stop);
  int setHumidifySchedule(uint32_t count, std::span<const uint32_t, kHumidifyDays> start,
                          std::span<const uint32_t, kHumidifyDays> stop);
  // Humidify extension level.
  int getHumidifyExtension(uint8_t& level);
  int setHumidifyExtension(uint8_t level);

  // The maintenance utility's message key of a code; empty for 0.
  static std::string_view getErrMsg(int code);

 private:
  qvbidi_printer_tag* printer_ = nullptr;
};

// Reads a dotted version text ("01.02.0304") as hexadecimal with the dots
// removed: 0x01020304. A text that does not begin with a hexadecimal digit
// gives 0.
uint32_t versionValue(std::string_view text);

}  // namespace qvr::wizard
