// The updater's sheet: the application-wide state of one run (demonstration
// flag, printer, package, printer versions) and the printer operations of the
// wizard's steps, over a small printer interface so tests need no printer.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "apps/firmware/firmware_package.h"
#include "apps/firmware/message_keys.h"

namespace qvr::firmup {

// One part of an update job: type code, size and the data inside the package.
struct FirmwareUpload {
  uint8_t type;
  uint32_t size;
  const uint8_t* data;
};

// The number of component versions the printer reports, in this order: main
// board, actuator boards 1-3, message data, test-print data, colour heads A
// and B, white heads A and B, special heads A and B, LCD.
inline constexpr std::size_t kReportedVersions = 13;
using ReportedVersions = std::array<uint32_t, kReportedVersions>;
using PartVersions = std::array<uint32_t, kPartCount>;

// One opened printer: each call makes one request and returns its code (0 on
// success). A wrapper serves one operation and is closed after it.
class PrinterWrapper {
 public:
  virtual ~PrinterWrapper() = default;
  virtual int open(const std::string& queue) = 0;
  virtual void close() = 0;
  // Asks whether the printer accepts maintenance mode; only the code counts.
  virtual int maintenance() = 0;
  // Fills the identification code, serial number and MAC address.
  virtual int getIdentifiers(std::string& code, std::string& serial, std::string& mac) = 0;
  // Fills the number of versions reported and the 13 versions (0 when missing).
  virtual int getVersion(uint32_t& count, ReportedVersions& versions) = 0;
  // Sends every part in one update job, each with `version` in its header.
  virtual int setFirmware(std::span<const FirmwareUpload> parts, uint32_t version) = 0;
};

// Where wrappers and the printer list come from.
class PrinterAccess {
 public:
  virtual ~PrinterAccess() = default;
  virtual std::unique_ptr<PrinterWrapper> newWrapper() = 0;
  // Returns every reachable queue of the driven model -> whether it is
  // reached over the network.
  virtual std::map<std::string, bool> getList() = 0;
};

// The identification code of the supported model begins with this.
inline constexpr std::string_view kSupportedCodePrefix = "KQV7MPDL8135570";
// The one printer of demonstration mode and its versions of every part.
inline constexpr std::string_view kVirtualPrinter = "Virtual Printer";
inline constexpr uint32_t kDemoPrinterVersion = 0x00010000;
// A printer part that reports this is never older than any package part.
inline constexpr uint32_t kNoVersion = 0xFFFFFFFF;

// Returns the six printer part versions (package order) folded from the 13
// reported: the actuator and head parts read 0 unless all their boards agree.
PartVersions foldPrinterVersions(const ReportedVersions& reported);

// Returns true when `code` (any case) begins with the supported prefix.
bool isSupportedIdentification(std::string_view code);

// One line of a part list: the part's name key and "printer -> package".
struct PartLine {
  std::string_view nameKey;
  std::string versions;
};

class UpdateSheet {
 public:
  explicit UpdateSheet(PrinterAccess& access) : access_(access) {}

  bool demo() const { return demo_; }
  // Demonstration mode stays on once set, until the program quits.
  void setDemo() { demo_ = true; }
  const std::string& printer() const { return printer_; }
  void setPrinter(std::string queue) { printer_ = std::move(queue); }
  FirmwarePackage& package() { return package_; }
  const PartVersions& printerVersions() const { return printerVersions_; }

  // Returns queue name -> whether it is reached over the network.
  std::map<std::string, bool> getPrinterList();
  // Returns 0 for a printer of the supported model, -231 for another model, or
  // the code of the failed open or identification.
  int checkQvrSuppert();
  // Reads and folds the printer's versions; a failure keeps the stored ones.
  int getFirmVersion();
  // Returns true when any package part is newer than the printer's.
  bool checkFirmVersion() const;
  // Returns the parts to be updated, in package order.
  std::vector<PartLine> getUpdateFirm() const;
  // Returns the parts left as they are (excluding parts without a version).
  std::vector<PartLine> getReserveFirm() const;
  // Sends every newer part in one job. Returns the maintenance check's code;
  // the transfer's own result is read back by the confirm step.
  int updateFirm();

 private:
  bool isNewer(std::size_t part) const { return package_.versions()[part] > printerVersions_[part]; }

  PrinterAccess& access_;
  bool demo_ = false;
  std::string printer_;
  FirmwarePackage package_;
  PartVersions printerVersions_{};
};

}  // namespace qvr::firmup
