// The maintenance utility's wizard sheet, printer half: the state that
// outlives a page set (one set per process) and one method per printer
// operation. Each operation opens a fresh wrapper on the chosen queue, makes
// one request, closes it and returns the code; in demonstration mode it
// answers at once with fixed values. The frame half is in frame/.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "apps/wizard/printer/printer_list.h"
#include "apps/wizard/printer/printer_wrapper.h"

namespace qvr::mainte {

// The virtual printer of demonstration mode and its type mask.
inline constexpr const char* kVirtualPrinter = "Virtual Printer";
inline constexpr uint32_t kVirtualPrinterType = 0x40000100;

// A test print's code is the sender's code minus this.
inline constexpr int kTestPrintCodeBase = 1000;

// Called once per received log chunk (argument 0); false stops the download.
using LogProgress = std::function<bool(int)>;

// Every int result is a code: 0 success, a printer's own result code, a code
// of the flat interface (1000 to 1011, -1) or a test print's code (below
// -1000). Outputs are written only on success. Main thread only.
class NSWizardSheet {
 public:
  NSWizardSheet() = default;
  virtual ~NSWizardSheet() = default;

  // ---- Application-wide state, shared by every sheet of the process ----
  void setDemoMode(bool demo);
  bool getDemoMode() const;
  // The chosen print queue; none until the first setPrinter.
  void setPrinter(const std::string& name);
  std::optional<std::string> getPrinter() const;
  void setMachineType(uint32_t type);
  // Whether the machine type has the driven model's bit.
  bool isMachineSpecial() const;
  void setPosBack(int background);
  void setVRateDone(uint32_t mask);
  uint32_t getVRateDone() const;
  void setColorDone(uint32_t mask);
  uint32_t getColorDone() const;
  void setFireDone(uint32_t mask);
  uint32_t getFireDone() const;
  void setSameDone(uint32_t mask);
  uint32_t getSameDone() const;
  void setPosDone(uint32_t mask);
  uint32_t getPosDone() const;
  // Clears the position background and the five done masks.
  void resetAllDone();
  // Back to the state at program start (tests only).
  static void resetStateForTest();

  // ---- Printer operations ----
  // Queue name -> type mask of the listed queues; in demonstration mode only
  // the virtual printer.
  wizard::PrinterList getPrinterList();
  int getIdentifiers(std::string& code, std::string& serial, std::string& mac);

  // Head serial number and V-rating of a head row (0 to 5).
  int setHeadNo(const std::string& serial, int row);
  int getVRate(uint32_t& color1, uint32_t& color2, uint32_t& white1, uint32_t& white2, uint32_t& special1,
               uint32_t& special2);
  int setVRate(uint32_t value, int row);

  // Colour adjustment of a head group (0 colour, 1 white, 2 special): the
  // reset (when asked) and then its test print; head A +a, head B -a.
  int resetColorAndSendCheckColor(int head, bool reset);
  int adjustColor(int head, int a);

  // Firing adjustment of a head row: reset and test print; k = n.
  int resetFireAndSendCheckFire(int row);
  int adjustFire(int row, int n);

  // White alignment against colour (head 0) or special (else).
  int sendCheckPos(int head, bool reset);
  int adjustPos(int head, int x, int y);
  int getPositionX(int head, uint8_t& x);

  // Alignment of the two heads of a group.
  int sendCheckSameHead(int head, bool reset);
  int adjustSameHead(int head, int x);

  // Platen feed and belt pitch.
  int resetFeedAndSendCheckFeed1();
  int sendCheckFeed2();
  int adjustFeed(int fwd, int rvs);
  int setBeltAndHead2(int param1, int param2, int param3, int param4);

  // Network settings; addresses in host order.
  int getAssign(uint8_t& assign);
  int setAssign(uint8_t assign);
  int getAddress(uint32_t& address, uint32_t& mask, uint32_t& gateway);
  int setAddress(uint32_t address, uint32_t mask, uint32_t gateway);
  // The host name, none on failure; code receives the operation's code.
  std::optional<std::string> getHostname(int& code);
  int setHostname(const std::string& name);

  // Sets the printer clock to seconds since 1970.
  int setLocalTime(uint32_t seconds);

  // Schedules with page-form times (hour * 100 + minute, 0xFFFF none). The
  // setters convert the caller's times to printer form in place, also in
  // demonstration mode.
  int getCirculationSchedule(uint32_t& count, std::span<uint32_t, wizard::kCirculationEntries> time,
                             std::span<bool, wizard::kCirculationEntries> isLong);
  int setCirculationSchedule(uint32_t count, std::span<uint32_t, wizard::kCirculationEntries> time,
                             std::span<const bool, wizard::kCirculationEntries> isLong);
  int resetCirculationSchedule();
  int getHumidifySchedule(uint32_t& count, std::span<uint32_t, wizard::kHumidifyDays> start,
                          std::span<uint32_t, wizard::kHumidifyDays> stop);
  int setHumidifySchedule(uint32_t count, std::span<uint32_t, wizard::kHumidifyDays> start,
                          std::span<uint32_t, wizard::kHumidifyDays> stop);
  int resetHumidifySchedule();
  int getHumidifyExtension(uint8_t& level);
  int setHumidifyExtension(uint8_t level);

  // Downloads the printer log into the file at path, calling progress once
  // per chunk. The log is written beside path under a temporary name and
  // renamed over path only when whole, with the mode a new file gets. A
  // failed download (1008 when the file cannot be written) leaves path as it
  // was (no file when there was none) and no temporary file.
  int getLog(const std::string& path, const LogProgress& progress);
};

}  // namespace qvr::mainte
